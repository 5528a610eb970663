#pragma once
// The extension chunk ("EXTN") of a data file: the packages (an empty slot has
// offset 0), each with its files, their functions and the options.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datafile/DataFileWriter.h"

struct ExtensionFunctionDescription {
    std::string name;
    std::optional<std::string> externalName;  // the name when absent
    int32_t id = 0;
    int32_t kind = 1;
    int32_t returnType = 2;                   // 1 text, 2 number
    std::vector<int32_t> argumentTypes;       // one per argument: 1 text, 2 number
};

struct ExtensionFileDescription {
    std::string fileName;
    std::optional<std::string> initName, finalName;
    int32_t kind = 1;
    std::vector<ExtensionFunctionDescription> functions;
};

struct ExtensionOptionDescription {
    std::string name;
    std::string value;  // plain text; written as base64
    int32_t kind = 2;   // 0 boolean, 1 number, 2 string
};

struct ExtensionPackageDescription {
    std::optional<std::string> origin;
    std::string name;
    std::string version = "1.0.0";
    std::optional<std::string> auxiliaryName;
    std::vector<ExtensionFileDescription> files;
    std::vector<ExtensionOptionDescription> options;
};

struct ExtensionChunk {
    std::vector<std::optional<ExtensionPackageDescription>> packages;
    void AddTo(DataFileWriter& writer) const;
};
