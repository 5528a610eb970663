#pragma once
// Point lists of paths compared coordinate by coordinate.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Path/Path.h"

struct PathXY {
    float x, y;
};

// The control points of a path.
inline std::vector<PathXY> ControlPoints(const CPath& path)
{
    std::vector<PathXY> out;
    for (int32_t i = 0; i < path.GetCount(); ++i) out.push_back(PathXY{path.GetPoint(i).x, path.GetPoint(i).y});
    return out;
}

inline void ExpectPoints(const std::vector<PathXY>& got, const std::vector<PathXY>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_FLOAT_EQ(got[i].x, want[i].x) << "point " << i;
        EXPECT_FLOAT_EQ(got[i].y, want[i].y) << "point " << i;
    }
}
