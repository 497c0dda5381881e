// Fuzzes the ico reader.
#include "FuzzPicture.h"

// Hands over the bytes unchanged, with the format fixed here.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::image::fuzz_picture(data, size, platform::image::Format::Ico);
    return 0;
}
