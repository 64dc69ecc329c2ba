// PLACEHOLDER: the navigation helper replaces this file.
#include "platform/navigation/Navigation.h"
namespace curb {
namespace { class NullNavigation : public Navigation { public: void Update(float) override {} }; }
std::unique_ptr<Navigation> Navigation::Create() { return std::make_unique<NullNavigation>(); }
}  // namespace curb
