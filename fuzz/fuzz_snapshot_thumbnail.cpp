// A snapshot body as the device list decodes it into a thumbnail: whatever the body states, the image stays
// within the thumbnail's box.
#include "devicelist/DeviceDetailRequests.h"
#include "fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QSize box(186, 122); // the device table's thumbnail
    const QByteArray body = fuzzBytes(data, size);
    const std::optional<QImage> image = detailrequests::thumbnailImage(body, box);
    if (!image)
        return 0;
    FUZZ_CHECK(!image->isNull());
    FUZZ_CHECK(image->width() >= 1 && image->height() >= 1);
    FUZZ_CHECK(image->width() <= box.width() && image->height() <= box.height());
    return 0;
}
