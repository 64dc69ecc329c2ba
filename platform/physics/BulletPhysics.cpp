// PLACEHOLDER: the physics helper replaces this file.
#include "platform/physics/Physics.h"
namespace curb {
namespace { class NullPhysics : public Physics { public: void SyncTransforms() override {} }; }
std::unique_ptr<Physics> Physics::Create() { return std::make_unique<NullPhysics>(); }
}  // namespace curb
