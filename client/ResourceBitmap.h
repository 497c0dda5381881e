#pragma once
// The program's bitmap resources, found by resource id: the file res/bitmap/<id>.bmp beside the
// program (the default portrait 162, menu icons). GUI thread only.

#include <QImage>
#include <string>

namespace client {

constexpr int kBitmapDefaultPortrait = 162;

// The folder holding the bitmap files; the program folder's res/bitmap unless set (tests).
void SetResourceBitmapFolder(const std::string& folder);
std::string ResourceBitmapFile(int resource_id);
// The decoded bitmap as it is stored (indexed pictures keep their colour table); a null image
// when the resource is missing or does not decode.
QImage LoadResourceBitmap(int resource_id);

} // namespace client
