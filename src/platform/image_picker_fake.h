#pragma once

#include "image_picker.h"

#include <memory>

namespace orvi {

// What the fake pickers of a test give: the path of the "chosen" file, or nullopt for a cancel.
struct PickerScript {
    std::optional<QString> answer;
    int asked = 0;
};

class FakeImagePicker : public ImagePicker {
public:
    explicit FakeImagePicker(std::shared_ptr<PickerScript> script) : m_script(std::move(script)) {}
    QCoro::Task<std::optional<QString>> pickImage() override {
        ++m_script->asked;
        co_return m_script->answer;
    }

    // Installs fakes that follow one script until the returned guard goes.
    struct Installed {
        std::shared_ptr<PickerScript> script = std::make_shared<PickerScript>();
        Installed() {
            ImagePicker::setFactory([script = script] { return std::make_unique<FakeImagePicker>(script); });
        }
        ~Installed() { ImagePicker::setFactory({}); }
        Installed(const Installed &) = delete;
        Installed &operator=(const Installed &) = delete;
    };

private:
    std::shared_ptr<PickerScript> m_script;
};

} // namespace orvi
