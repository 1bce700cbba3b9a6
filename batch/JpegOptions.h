// The JPEG encoder options of every JPEG the program writes (exports and the size estimate
// alike): optimised Huffman tables always, progressive scans for pictures large enough to
// gain from them. Both change only the entropy coding: the decoded pixels stay the same.
#pragma once

#include <QSize>
#include <cstdint>

// Pixels from which a progressive file comes out smaller than an optimised baseline one
// (on the 24 benchmark photographs: from about 300 x 200 at qualities 65 to 85; below that
// the extra scan headers cost more than they save).
constexpr int64_t kProgressiveFromPixels = 60000;

// The option word for a picture of this size, keeping the decoding bits of `current`.
uint32_t ExportJpegOptions(uint32_t current, QSize size);
