#pragma once
// The outcome of decoding: a picture, or the reason it was refused. Decoders never throw and never
// read outside the bytes they are given.

#include "platform/image/DecodedImage.h"

#include <optional>
#include <string>
#include <utility>

namespace platform::image {

struct DecodeResult
{
    std::optional<DecodedImage> image; // set on success
    std::string reason;                // why the bytes were refused; empty on success

    explicit operator bool() const { return image.has_value(); }

    static DecodeResult success(DecodedImage picture) { return DecodeResult { std::move(picture), {} }; }
    static DecodeResult refusal(std::string why) { return DecodeResult { std::nullopt, std::move(why) }; }
};

} // namespace platform::image
