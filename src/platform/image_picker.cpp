/*
 * Keeps one process-wide factory in a function-local static; create calls it when set and
 * otherwise builds the dialog picker.
 */
#include "image_picker.h"

#include "image_picker_dialog.h"

namespace orvi {

namespace {
ImagePicker::Factory &factory() {
    static ImagePicker::Factory installed;
    return installed;
}
} // namespace

std::unique_ptr<ImagePicker> ImagePicker::create() {
    if (const Factory &f = factory()) return f();
    return std::make_unique<DialogImagePicker>();
}

void ImagePicker::setFactory(Factory f) {
    factory() = std::move(f);
}

} // namespace orvi
