#pragma once
// The runtime's CRC-32: IEEE 802.3 (reflected polynomial 0xEDB88320), register
// starting at 0xFFFFFFFF, returned without the usual final inversion.
#include <cstddef>
#include <cstdint>

// The table is built when the program is compiled; kept for the start-up order
// that calls it before any checksum is taken.
void Crc32_InitTable();
uint32_t Crc32_Compute(const void* bytes, size_t length);
// Carries a register on over more bytes (Crc32_Compute starts it at 0xFFFFFFFF).
uint32_t Crc32_Update(uint32_t reg, const void* bytes, size_t length);
// Over the text's bytes up to the terminator; a null text gives 0xFFFFFFFF.
uint32_t Crc32_ComputeString(const char* text);
