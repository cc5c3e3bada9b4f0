// Whole EPS and Illustrator 1.1 picture files around what a window's export
// routine writes, as the graph exporter frames them, for reading back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/output/output_device.h"
#include "tests/support/output/ghostscript.h"

// Creates the file, writes the format's header for a picture of width x
// height, hands the open file to the device while `draw` runs, then writes
// the trailer (which closes the file). Returns draw's status, else the
// trailer's; -1 when the file cannot be made or its header written.
std::int32_t WritePictureFile(const std::string& path, PictureFormat format, std::int32_t width,
                              std::int32_t height, OutputDeviceCore* device,
                              const std::function<std::int32_t()>& draw);
