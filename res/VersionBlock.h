#pragma once
// The program's version resource (resource id 1 of the version type on Windows). On Linux it is
// compiled into the executable from the project version; see VersionBlock.cpp.in.
#include <cstdint>
#include <span>

std::span<const unsigned char> QuorvexVersionResource();
