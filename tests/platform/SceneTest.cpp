#include <gtest/gtest.h>

#include "platform/scene/World.h"

namespace curb {
namespace {

TEST(Scene, Placeholder) {
  World world;
  GameObject* object = world.CreateObject("a");
  EXPECT_EQ(object->name, "a");
}

}  // namespace
}  // namespace curb
