#include "driver/common/resources.h"

#include <memory>
#include <mutex>

namespace tillon::driver {
namespace {

using Translation = std::function<QString(QStringView)>;

std::mutex translation_lock;
std::shared_ptr<const Translation> translation;  // guarded by translation_lock

}  // namespace

QString GetRes(QStringView text) {
  std::shared_ptr<const Translation> current;
  {
    std::lock_guard guard(translation_lock);
    current = translation;
  }
  if (!current) return text.toString();
  QString translated = (*current)(text);
  return translated.isEmpty() ? text.toString() : translated;
}

void SetResourceTranslation(Translation value) {
  auto next = value ? std::make_shared<const Translation>(std::move(value)) : nullptr;
  std::lock_guard guard(translation_lock);
  translation = std::move(next);
}

}  // namespace tillon::driver
