#pragma once
// How the queue reads at phone size: passengers drawn larger while they wait
// (back to their seat size once a vehicle takes them), and a marker over the
// passenger at the head of the queue, the next one to board. Looks only:
// nothing here moves a passenger or changes who boards, and the marker and
// the next colours wait while the world is not drawn.

#include <cstdint>
#include <utility>
#include <vector>

#include "core/Types.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace curb {

class PlayContext;
class SpriteRenderer;
class TextLabel;
class VisitorController;

// Hears each passenger a shuffle recoloured while it waited; the shuffle's
// toast (ShuffleNotes, in economy/) is the one in a level scene.
class PassengerChangeCounter : public Component {
 public:
  void PassengerChanged() { ++passengers_; }

 protected:
  int passengers_ = 0;
};

// On the passenger template: scales the body (the visitor's render object).
// It also pops when a shuffle changes its colour while it waits.
class PassengerFigure : public Component {
 public:
  static constexpr float kPopSeconds = 0.35f;
  float waitingScale = 1.5f;
  float changePerSecond = 4.0f;  // scale units a second, towards the target

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  VisitorController* visitor_ = nullptr;
  // Counts the colours a shuffle changed (the scene's toast for it), if any.
  Ref<PassengerChangeCounter> changes_;
  float size_ = 1;        // the body's scale without the pop
  int seenColour_ = -1;   // while waiting in the queue; -1 when not
  float pop_ = -1;        // seconds into a pop; below 0 none
  // Whether the visitor is in the queue, as of the context's queueChanges.
  bool inQueue_ = false;
  bool queueKnown_ = false;
  uint64_t queueSeen_ = 0;
  PlayContext* play_ = nullptr;
};

// On a scene object with a SpriteRenderer: hovers over the head of the queue.
class QueueHeadMarker : public Component {
 public:
  float height = 3.1f;  // over the passenger's feet, scene units
  float bob = 0.25f;    // up and down, scene units

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  SpriteRenderer* sprite_ = nullptr;
  float phase_ = 0;
  PlayContext* play_ = nullptr;
};

// On a scene object beside the queue's head: the next groups of passengers
// of one colour, in boarding order, each a chip in the colour with the
// group's size, so a plan ("four green first") can be read off the screen.
class NextColours : public Component {
 public:
  struct Group {
    VisitorType colour;
    int count;
  };
  // One chip and one count per group shown, scene-set, in boarding order.
  std::vector<SpriteRenderer*> chips;
  std::vector<TextLabel*> counts;

  // The first `groups` runs of one colour along `queue`, head first.
  static std::vector<Group> NextGroups(const std::vector<VisitorController*>& queue, int groups);

  void Awake() override;
  void Update() override;

 private:
  SpriteRenderer* pill_ = nullptr;
  PlayContext* play_ = nullptr;
};

}  // namespace curb
