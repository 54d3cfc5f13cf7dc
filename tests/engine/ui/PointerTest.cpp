// Pointer hit-testing and event delivery: mouse, touches, bubbling, triggers.
#include <functional>

#include "UiFixture.h"

namespace ui_test {

// Records what a plain component hears when it takes pointer events itself (touch areas).
class UiTestTouchArea : public engine::Component, public engine::PointerReceiver {
  BR_COMPONENT(UiTestTouchArea)
 public:
  std::vector<engine::PointerEvent> events;
  bool wantsPointer(engine::PointerEventType t) const override {
    return t == engine::PointerEventType::Down || t == engine::PointerEventType::Up;
  }
  void onPointer(const engine::PointerEvent& e) override { events.push_back(e); }
};
BR_DESCRIBE(UiTestTouchArea) {}

namespace {

using engine::Vector2;

// Two canvases: Back (sort 0) covered by one image, Front (sort 1) with overlapping widgets.
class HitTest : public UiTest {
 protected:
  HitTest() {
    back = canvas("Back", 0);
    image(&back->node(), "BackImage", 0, 0, 800, 600);
    front = canvas("Front", 1);
    engine::Node* f = &front->node();
    image(f, "Low", 100, 100, 200, 200);
    image(f, "High", 150, 150, 200, 200);  // later sibling: on top of Low
    image(f, "Ghost", 100, 100, 300, 300)->raycastTarget = false;
    image(f, "Hidden", 350, 350, 100, 100)->node().setActive(false);
    image(f, "Off", 350, 350, 100, 100)->setEnabled(false);
    engine::Image* parent = image(f, "Parent", 500, 100, 200, 200);
    image(&parent->node(), "Kid", 50, 50, 50, 50);  // children draw over their parent
  }
  std::string at(Vector2 p) {
    engine::Node* n = hit(p);
    return n ? n->name : "nothing";
  }
  engine::Canvas* back = nullptr;
  engine::Canvas* front = nullptr;
};

TEST_F(HitTest, TopmostRaycastTargetWins) {
  struct Case {
    Vector2 p;
    const char* expected;
  } cases[] = {
      {{120, 120}, "Low"},         // under the non-target Ghost only
      {{200, 200}, "High"},        // Low and High overlap: the later sibling
      {{50, 50}, "BackImage"},     // only the back canvas
      {{380, 380}, "BackImage"},   // inactive and disabled widgets take nothing
      {{520, 120}, "Parent"},
      {{560, 160}, "Kid"},
      {{799.5f, 599.5f}, "BackImage"},
      {{800, 600}, "nothing"},     // the upper and right edges are outside
  };
  for (const auto& c : cases) EXPECT_EQ(at(c.p), c.expected) << "at " << engine::toString(c.p);
}

TEST_F(HitTest, CanvasOrderDecidesBetweenCanvases) {
  back->sortOrder = 2;
  EXPECT_EQ(at({200, 200}), "BackImage");
  back->sortOrder = 0;
  // An overlay is above a camera canvas whatever their sort orders.
  front->renderMode = engine::CanvasMode::ScreenCamera;
  front->sortOrder = 10;
  EXPECT_EQ(at({200, 200}), "BackImage");
}

TEST_F(HitTest, CanvasesOffOrWithoutPointerInputAreSkipped) {
  front->pointerInput = false;
  EXPECT_EQ(at({200, 200}), "BackImage");
  front->pointerInput = true;
  front->setEnabled(false);
  EXPECT_EQ(at({200, 200}), "BackImage");
  front->setEnabled(true);
  back->node().setActive(false);
  EXPECT_EQ(at({50, 50}), "nothing");
  // World canvases are drawn with the scene and never take the pointer.
  back->node().setActive(true);
  back->renderMode = engine::CanvasMode::World;
  EXPECT_EQ(at({50, 50}), "nothing");
}

TEST_F(HitTest, ClippedChildrenAreHitOnlyInsideTheirViewport) {
  engine::Node* view = box(&front->node(), "View", 600, 400, 100, 100);
  view->add<engine::UiClip>();
  image(view, "Row", 0, -50, 100, 200);  // hangs out below and above the viewport
  EXPECT_EQ(at({650, 450}), "Row");
  EXPECT_EQ(at({650, 380}), "BackImage");
}

TEST_F(HitTest, TheHitIsTheTopmostTargetOfTheDrawList) {
  // Nested, clipped, rotated and switched-off parts on top of the fixture: the hit-test walks
  // the tree from the top down by itself, and must agree with the draw list read backwards.
  engine::Node* view = box(&front->node(), "View", 560, 360, 180, 160);
  view->add<engine::UiClip>();
  engine::Image* row = image(view, "Row", -40, -40, 150, 120);
  image(&row->node(), "Deep", 60, 60, 150, 150);
  engine::Node* inner = box(view, "Inner", 90, 20, 120, 120);
  inner->add<engine::UiClip>();
  image(inner, "InnerImage", -30, -30, 100, 200)->node().transform().setLocalScale({1.5f, 1, 1});
  engine::Node* sub = box(&front->node(), "SubCanvas", 300, 420, 200, 150);
  sub->add<engine::Canvas>();
  image(sub, "SubImage", 0, 0, 120, 100);
  engine::Node* offSub = box(&front->node(), "OffCanvas", 320, 430, 200, 150);
  offSub->add<engine::Canvas>()->setEnabled(false);
  image(offSub, "UnderOff", 0, 0, 200, 150);
  // A parent that takes no pointer over a child that does, and a child that takes none.
  engine::Image* frame = image(&front->node(), "Frame", 600, 80, 160, 160);
  frame->raycastTarget = false;
  image(&frame->node(), "Framed", 20, 20, 60, 60);
  image(&frame->node(), "FramedGhost", 40, 40, 120, 120)->raycastTarget = false;
  engine::Image* turned = image(&front->node(), "Turned", 20, 420, 100, 100);
  turned->node().transform().setLocalEulerAngles({0, 0, 30});
  auto topmost = [&](Vector2 p) -> std::string {
    const auto& items = ui().drawList();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      if (!it->widget->raycastTarget || !it->canvas->isScreenSpace() || !it->canvas->pointerInput) continue;
      if (it->clipped && !it->clip.contains(p)) continue;
      if (it->screenRect.contains(p)) return it->widget->node().name;
    }
    return "nothing";
  };
  int hits = 0;
  for (float y = -10; y <= 610; y += 7.5f)
    for (float x = -10; x <= 810; x += 7.5f) {
      const std::string want = topmost({x, y});
      ASSERT_EQ(at({x, y}), want) << "at " << engine::toString(Vector2{x, y});
      hits += want != "nothing" && want != "BackImage";
    }
  EXPECT_GT(hits, 1000) << "the grid should meet the front canvas's widgets";
}

// Puts a cover over its own node when the pointer enters it.
class UiTestCoverOnEnter : public engine::Component, public engine::PointerReceiver {
  BR_COMPONENT(UiTestCoverOnEnter)
 public:
  engine::Node* cover = nullptr;
  bool wantsPointer(engine::PointerEventType t) const override { return t == engine::PointerEventType::Enter; }
  void onPointer(const engine::PointerEvent&) override {
    if (cover) cover->setActive(true);
  }
};
BR_DESCRIBE(UiTestCoverOnEnter) {}

TEST_F(HitTest, APressInTheFrameThatAHandlerChangedTheUiHitsTheUiAsItIsNow) {
  engine::Button* below = button(&front->node(), "Below", 400, 300, 100, 100);
  engine::Button* cover = button(&front->node(), "Cover", 400, 300, 100, 100);
  cover->node().setActive(false);
  below->node().add<UiTestCoverOnEnter>()->cover = &cover->node();
  int belowClicks = 0, coverClicks = 0;
  below->onClick.addListener([&] { ++belowClicks; });
  cover->onClick.addListener([&] { ++coverClicks; });
  mouseTo({100, 500});
  // The mouse arrives and presses in one frame: entering Below brings up the cover, and the
  // press that follows lands on the cover.
  mouseClick({450, 350});
  EXPECT_EQ(coverClicks, 1);
  EXPECT_EQ(belowClicks, 0);
}

// Notes the pointer entering and leaving its node.
class UiTestHoverLog : public engine::Component, public engine::PointerReceiver {
  BR_COMPONENT(UiTestHoverLog)
 public:
  std::string* log = nullptr;
  bool wantsPointer(engine::PointerEventType t) const override {
    return t == engine::PointerEventType::Enter || t == engine::PointerEventType::Exit;
  }
  void onPointer(const engine::PointerEvent& e) override {
    if (log) *log += (e.type == engine::PointerEventType::Enter ? "enter " : "exit ") + node().name + " ";
  }
};
BR_DESCRIBE(UiTestHoverLog) {}

TEST_F(UiTest, HoverFollowsTheUiThatChangesUnderAStillPointer) {
  // The mouse rests on A; then the UI changes under it, and the next frame tells who is under it.
  struct Parts {
    engine::World& world;
    engine::Button* a;
    engine::Button* b;  // away from the pointer, later (on top of A where they meet)
  };
  // Leaving a node that went away (hidden, destroyed) tells it nothing: it hears no events.
  struct Case {
    const char* name;
    std::function<void(Parts&)> change;
    const char* log;
    bool overUi;
  } cases[] = {
      {"A moves away", [](Parts& p) { p.a->node().get<engine::UiRect>()->anchoredPosition = {500, 400}; }, "exit A ", false},
      {"B moves under", [](Parts& p) { p.b->node().get<engine::UiRect>()->anchoredPosition = {100, 100}; },
       "exit A enter B ", true},
      {"B grows over it",
       [](Parts& p) {
         auto* r = p.b->node().get<engine::UiRect>();
         r->pivot = {1, 1};
         r->sizeDelta = {500, 400};
       },
       "exit A enter B ", true},
      {"A shrinks away", [](Parts& p) { p.a->node().transform().setLocalScale({0.1f, 0.1f, 1}); }, "exit A ", false},
      {"the screen shrinks under a scaler", [](Parts& p) {
         auto* s = p.a->node().parent()->add<engine::CanvasScaler>();
         s->scaleMode = engine::ScaleMode::ScaleWithScreenSize;
         s->referenceResolution = {200, 150};
       },
       "exit A ", false},
      {"A stops taking the pointer", [](Parts& p) { p.a->node().get<engine::Image>()->raycastTarget = false; }, "exit A ",
       false},
      {"A's image is switched off", [](Parts& p) { p.a->node().get<engine::Image>()->setEnabled(false); }, "exit A ",
       false},
      {"A is hidden", [](Parts& p) { p.a->node().setActive(false); }, "", false},
      // Destroyed at the end of the frame: gone for the next one.
      {"A is destroyed", [](Parts& p) { p.world.destroy(&p.a->node()); }, "", false},
      {"A's image is removed", [](Parts& p) { p.world.destroy(p.a->node().get<engine::Image>()); }, "exit A ", false},
      {"B moves under but goes before A, which stays on top",
       [](Parts& p) {
         p.b->node().get<engine::UiRect>()->anchoredPosition = {100, 100};
         p.b->node().transform().setSiblingIndex(0);
       },
       "", true},
      {"a copy of B lands on it",
       [](Parts& p) {
         engine::Node* copy = p.world.instantiate(p.b->node(), p.b->node().parent());
         copy->name = "Copy";
         copy->get<engine::UiRect>()->anchoredPosition = {100, 100};
       },
       "exit A enter Copy ", true},
      {"a nested canvas over A is switched off",
       [](Parts& p) {
         p.a->node().add<engine::Canvas>()->setEnabled(false);
       },
       "exit A ", false},
  };
  int sort = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Canvas* cv = canvas("Canvas", ++sort);
    std::string log;
    Parts parts{world, button(&cv->node(), "A", 100, 100, 100, 100), button(&cv->node(), "B", 500, 400, 100, 100)};
    parts.a->node().add<UiTestHoverLog>()->log = &log;
    parts.b->node().add<UiTestHoverLog>()->log = &log;
    mouseTo({150, 150});
    ASSERT_EQ(log, "enter A ");
    log.clear();
    c.change(parts);
    frames(2);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(ui().isPointerOverUI(), c.overUi);
    frames(1);
    EXPECT_EQ(log, c.log) << "the next still frame changes nothing";
    mouseTo({-50, -50});
    world.destroy(&cv->node());
    frames(1);
  }
}

TEST_F(HitTest, PointerOverUiFollowsTheMouseAndEachFinger) {
  back->node().setActive(false);
  mouseTo({200, 200});
  EXPECT_TRUE(ui().isPointerOverUI());
  mouseTo({750, 550});
  EXPECT_FALSE(ui().isPointerOverUI());

  world.input().feedTouch(0, engine::TouchPhase::Began, {200, 200});
  world.input().feedTouch(1, engine::TouchPhase::Began, {750, 550});
  frames(1);
  EXPECT_TRUE(ui().isPointerOverUI(0));
  EXPECT_FALSE(ui().isPointerOverUI(1));
  EXPECT_FALSE(ui().isPointerOverUI(7));
  world.input().feedTouch(0, engine::TouchPhase::Moved, {750, 500});
  frames(1);
  EXPECT_FALSE(ui().isPointerOverUI(0));
  // A lifting finger still counts for the frame that reports the end.
  world.input().feedTouch(1, engine::TouchPhase::Moved, {200, 200});
  frames(1);
  world.input().feedTouch(1, engine::TouchPhase::Ended, {200, 200});
  frames(1);
  EXPECT_TRUE(ui().isPointerOverUI(1));
  frames(1);
  EXPECT_FALSE(ui().isPointerOverUI(1));
}

TEST_F(UiTest, ClickOnALabelReachesItsButton) {
  engine::Button* b = button(&canvas()->node(), "Button", 100, 100, 200, 100);
  engine::Node* label = box(&b->node(), "Label", 0, 0, 200, 100);
  label->add<engine::Text>()->text = "开始";
  int clicks = 0;
  b->onClick.addListener([&] { ++clicks; });
  ASSERT_EQ(hit({150, 150}), label);
  mouseClick({150, 150});
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, ClickNeedsTheReleaseOverTheSameControl) {
  engine::Node* c = &canvas()->node();
  engine::Button* a = button(c, "A", 0, 0, 100, 100);
  engine::Button* b = button(c, "B", 200, 0, 100, 100);
  int ca = 0, cb = 0;
  a->onClick.addListener([&] { ++ca; });
  b->onClick.addListener([&] { ++cb; });
  mouseDown({50, 50});
  mouseUp({250, 50});
  EXPECT_EQ(ca + cb, 0);
  // Leaving and coming back before the release still clicks.
  mouseDown({50, 50});
  mouseTo({250, 50});
  mouseUp({50, 50});
  EXPECT_EQ(ca, 1);
  EXPECT_EQ(cb, 0);
}

TEST_F(UiTest, DisabledButtonSwallowsTheClickInsteadOfPassingItDown) {
  engine::Node* c = &canvas()->node();
  engine::Button* under = button(c, "Under", 0, 0, 300, 300);
  engine::Button* over = button(&under->node(), "Over", 50, 50, 100, 100);
  over->interactable = false;
  int n = 0;
  under->onClick.addListener([&] { ++n; });
  mouseClick({100, 100});
  EXPECT_EQ(n, 0);
  mouseClick({250, 250});
  EXPECT_EQ(n, 1);
}

TEST_F(UiTest, UiAnswersWhileGameTimeStandsStill) {
  engine::Button* b = button(&canvas()->node(), "Resume", 100, 100, 200, 100);
  int n = 0;
  b->onClick.addListener([&] { ++n; });
  world.time().timeScale = 0.0f;
  mouseClick({150, 150});
  EXPECT_EQ(n, 1);
}

TEST_F(UiTest, TriggerRunsDownAndUpEntriesEvenWhenReleasedElsewhere) {
  engine::Node* fire = box(&canvas()->node(), "Fire", 100, 100, 100, 100);
  fire->add<engine::Image>();
  auto* t = fire->add<engine::EventTrigger>();
  std::string calls;
  t->addEntry(engine::TriggerType::PointerDown, [&] { calls += "down "; });
  t->addEntry(engine::TriggerType::PointerUp, [&] { calls += "up "; });
  mouseDown({150, 150});
  EXPECT_EQ(calls, "down ");
  // Sliding off a held fire button must still stop the attack on release.
  mouseTo({600, 500});
  mouseUp({600, 500});
  EXPECT_EQ(calls, "down up ");
}

TEST_F(UiTest, ClearedTriggerEntriesAreReplacedNotDoubled) {
  engine::Node* node = box(&canvas()->node(), "Crouch", 100, 100, 100, 100);
  node->add<engine::Image>();
  auto* t = node->add<engine::EventTrigger>();
  int oldCalls = 0, downs = 0, ups = 0;
  t->addEntry(engine::TriggerType::PointerDown, [&] { ++oldCalls; });
  for (int wiring = 0; wiring < 2; ++wiring) {
    t->clearEntries();
    t->addEntry(engine::TriggerType::PointerDown);  // an entry without action is allowed
    t->addEntry(engine::TriggerType::PointerDown, [&] { ++downs; });
    t->addEntry(engine::TriggerType::PointerUp, [&] { ++ups; });
  }
  ASSERT_EQ(t->entries.size(), 3u);
  mouseClick({150, 150});
  EXPECT_EQ(oldCalls, 0);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
}

TEST_F(UiTest, TriggerOnAParentHearsPressesOnItsChildWidget) {
  engine::Node* pad = box(&canvas()->node(), "Pad", 0, 0, 400, 400);
  auto* t = pad->add<engine::EventTrigger>();
  image(pad, "Knob", 100, 100, 50, 50);
  int downs = 0;
  t->addEntry(engine::TriggerType::PointerDown, [&] { ++downs; });
  mouseDown({120, 120});
  EXPECT_EQ(downs, 1);
  // Pad itself has no widget: nothing there takes the pointer.
  mouseUp({300, 300});
  mouseDown({300, 300});
  EXPECT_EQ(downs, 1);
}

TEST_F(UiTest, EachFingerPressesItsOwnControlAndReportsItsId) {
  engine::Node* c = &canvas()->node();
  engine::Node* area = box(c, "TouchField", 400, 0, 400, 600);
  area->add<engine::Image>();
  auto* field = area->add<UiTestTouchArea>();
  engine::Button* jump = button(c, "Jump", 0, 0, 100, 100);
  int jumps = 0;
  jump->onClick.addListener([&] { ++jumps; });
  world.input().setMousePresent(false);

  world.input().feedTouch(3, engine::TouchPhase::Began, {600, 300});
  world.input().feedTouch(4, engine::TouchPhase::Began, {50, 50});
  frames(1);
  world.input().feedTouch(4, engine::TouchPhase::Ended, {50, 50});
  frames(1);
  EXPECT_EQ(jumps, 1);
  ASSERT_EQ(field->events.size(), 1u);
  EXPECT_EQ(field->events[0].type, engine::PointerEventType::Down);
  EXPECT_EQ(field->events[0].pointerId, 3);
  EXPECT_EQ(field->events[0].position, (Vector2{600, 300}));
  world.input().feedTouch(3, engine::TouchPhase::Ended, {700, 100});
  frames(1);
  ASSERT_EQ(field->events.size(), 2u);
  EXPECT_EQ(field->events[1].type, engine::PointerEventType::Up);
  EXPECT_EQ(field->events[1].position, (Vector2{700, 100}));
}

TEST_F(UiTest, DraggingAScrollViewCancelsTheClickOfTheButtonUnderTheFinger) {
  engine::Node* c = &canvas()->node();
  engine::Node* view = box(c, "View", 100, 100, 200, 200);
  view->add<engine::Image>();
  view->add<engine::UiClip>();
  auto* scroll = view->add<engine::ScrollRect>();
  engine::Node* content = box(view, "Content", 0, -400, 200, 600);
  scroll->content = content->get<engine::UiRect>();
  scroll->horizontal = false;
  engine::Button* row = button(content, "Row", 0, 450, 200, 50);
  int clicks = 0;
  row->onClick.addListener([&] { ++clicks; });

  ASSERT_EQ(hit({200, 150}), &row->node());
  EXPECT_NEAR(scroll->normalizedPosition().y, 1.0f, 1e-4f);
  mouseDown({200, 150});
  mouseTo({200, 140});
  mouseTo({200, 100});
  mouseUp({200, 100});
  EXPECT_EQ(clicks, 0);
  // Dragged down by 50 px: the content shows more of its top, which it already showed,
  // so it stays clamped at the top.
  EXPECT_NEAR(scroll->normalizedPosition().y, 1.0f, 1e-4f);
  mouseDown({200, 250});
  mouseTo({200, 300});
  mouseUp({200, 300});
  EXPECT_NEAR(content->get<engine::UiRect>()->canvasRect().y, 100 - 400 + 50, 1e-3f);
  EXPECT_NEAR(scroll->normalizedPosition().y, 350.0f / 400.0f, 1e-4f);
}

}  // namespace
}  // namespace ui_test
