// Command lifetimes, mailboxes, the timed record lists and the comma split.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Halvo/core/HCommandManager.h"
#include "support/TestUtil.h"

namespace {

int CountInMailbox(const CHCommandManager& manager, const std::string& box, const std::string& command) {
  const CHCommandList* list = manager.GetMailbox(box);
  int n = 0;
  if (list)
    for (const CHCommand& c : *list)
      if (c.command == command) ++n;
  return n;
}

}  // namespace

// Frame 0: the sender posts (before or after the reader runs); frames 0..3:
// the reader looks once per frame, then the frame's ageing runs.
TEST(CommandManagerTest, LifetimeFollowsFramesAndReaderOrder) {
  struct Case {
    int frames;
    bool readerFirst;
    std::vector<int> seen;  // sightings per frame
  };
  const Case cases[] = {
      {0, false, {1, 0, 0, 0}},  // seen by later readers of the same frame only
      {0, true, {0, 0, 0, 0}},   // an earlier reader never sees it
      {1, true, {0, 1, 0, 0}},   // one more frame reaches the earlier reader
      {1, false, {1, 1, 0, 0}},
      {2, false, {1, 1, 1, 0}},  // three consecutive frames
      {-1, false, {1, 0, 0, 0}},   // negative: expires like 0 instead of living for ever
      {-100, true, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "frames " << c.frames << (c.readerFirst ? " reader first" : " sender first"));
    CHCommandManager manager;
    std::vector<int> seen;
    for (int frame = 0; frame < 4; ++frame) {
      if (frame == 0 && !c.readerFirst) manager.Post("box", "hello", "1,2", c.frames);
      seen.push_back(CountInMailbox(manager, "box", "hello"));
      if (frame == 0 && c.readerFirst) manager.Post("box", "hello", "1,2", c.frames);
      manager.Update();
    }
    EXPECT_EQ(seen, c.seen);
    ASSERT_NE(manager.GetMailbox("box"), nullptr);
    EXPECT_TRUE(manager.GetMailbox("box")->empty());
  }
}

TEST(CommandManagerTest, MailboxesAreCreatedByPostingAndStayWhenEmpty) {
  CHCommandManager manager;
  EXPECT_EQ(manager.GetMailbox("never"), nullptr);
  EXPECT_EQ(manager.GetMailbox("never"), nullptr);  // looking does not create it
  EXPECT_EQ(manager.GetMailboxCount(), 0u);

  manager.Post("exit", "now", "", 0);
  manager.Post("Exit", "now", "", 0);  // names are case-sensitive
  const CHCommandList* box = manager.GetMailbox("exit");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->size(), 1u);
  EXPECT_EQ(manager.GetMailboxCount(), 2u);

  manager.Update();
  EXPECT_EQ(manager.GetMailbox("exit"), box);  // same list, now empty
  EXPECT_TRUE(box->empty());
  EXPECT_EQ(manager.GetMailboxCount(), 2u);
}

TEST(CommandManagerTest, EqualCommandsAreKeptInPostingOrder) {
  CHCommandManager manager;
  manager.Post("keyboard", "fire", "1", 0);
  manager.Post("keyboard", "fire", "1", 0);
  manager.Post("keyboard", "fire", "0", 3);
  const CHCommandList* box = manager.GetMailbox("keyboard");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->size(), 3u);
  auto it = box->begin();
  EXPECT_EQ(it->argument, "1");
  EXPECT_EQ((++it)->argument, "1");
  EXPECT_EQ((++it)->argument, "0");
  EXPECT_EQ(it->frames, 3);
}

// A reader that posts while it walks a mailbox (to the same one, and to so
// many new ones that the table grows) keeps a valid iteration.
TEST(CommandManagerTest, PostingWhileReadingKeepsTheReaderValid) {
  CHCommandManager manager;
  manager.Post("loop", "step", "0", 0);
  const CHCommandList* box = manager.GetMailbox("loop");
  int walked = 0;
  for (const CHCommand& c : *box) {
    ++walked;
    const int n = std::stoi(c.argument);
    for (int i = 0; i < 50; ++i) manager.Post("other" + std::to_string(n * 50 + i), "x", "", 0);
    if (n < 9) manager.Post("loop", "step", std::to_string(n + 1), 0);
  }
  EXPECT_EQ(walked, 10);  // entries appended during the walk are reached too
  EXPECT_EQ(manager.GetMailbox("loop"), box);
  EXPECT_EQ(manager.GetMailboxCount(), 501u);
}

TEST(CommandManagerTest, RecordListsAgeLikeMailboxes) {
  const D3DXVECTOR3 o(0, 0, 0), x(1, 0, 0);
  struct Lists {
    const char* name;
    void (*add)(CHCommandManager&, int frames);
    size_t (*size)(const CHCommandManager&);
  };
  const Lists lists[] = {
      {"player shots",
       [](CHCommandManager& m, int f) {
         m.AddPlayerShot({1, 0, 0}, {1, 0, 0}, 2.0f, 3.0f, 0, {0, 0, 0}, "laser", "7", f);
       },
       [](const CHCommandManager& m) { return m.GetPlayerShots().size(); }},
      {"enemy shots",
       [](CHCommandManager& m, int f) { m.AddEnemyShot({0, 0, 0}, {0, 0, 5}, 0.75f, 3, 1, "1", f); },
       [](const CHCommandManager& m) { return m.GetEnemyShots().size(); }},
      {"sound events",
       [](CHCommandManager& m, int f) { m.AddSoundEvent("laser", {1, 2, 3}, f); },
       [](const CHCommandManager& m) { return m.GetSoundEvents().size(); }},
  };
  for (const Lists& l : lists) {
    SCOPED_TRACE(l.name);
    CHCommandManager manager;
    l.add(manager, 0);
    l.add(manager, 1);
    l.add(manager, -5);
    EXPECT_EQ(l.size(manager), 3u);
    manager.Update();
    EXPECT_EQ(l.size(manager), 1u);  // only the record with a frame to spare stays
    manager.Update();
    EXPECT_EQ(l.size(manager), 0u);
  }

  CHCommandManager manager;
  manager.AddPlayerShot({1, 2, 3}, x, 4.0f, 3.0f, 1, o, "plasma", "12", 0);
  const CHPlayerShot& s = manager.GetPlayerShots().front();
  EXPECT_EQ(s.head, D3DXVECTOR3(1, 2, 3));
  EXPECT_EQ(s.damage, 4.0f);
  EXPECT_EQ(s.replyChannel, 1);
  EXPECT_EQ(s.kind, "plasma");
  EXPECT_EQ(s.tag, "12");
}

TEST(CommandManagerTest, PlayerShotCopyWritesIntoTheCallersRecord) {
  CHCommandManager manager;
  CHPlayerShot prepared{{1, 0, 0}, {1, 0, 0}, 2.0f, 3.0f, 2, {0, 0, 0}, "lightning", "old", 9};
  manager.AddPlayerShotCopy(prepared, "41", 0);
  EXPECT_EQ(prepared.tag, "41");
  EXPECT_EQ(prepared.frames, 0);

  prepared.tag = "changed later";
  ASSERT_EQ(manager.GetPlayerShots().size(), 1u);
  const CHPlayerShot& stored = manager.GetPlayerShots().front();
  EXPECT_EQ(stored.tag, "41");  // the list holds a copy
  EXPECT_EQ(stored.kind, "lightning");
  EXPECT_EQ(stored.replyChannel, 2);
}

TEST(CommandManagerTest, DestructionLogsTheNumberOfMailboxes) {
  testutil::LogCapture log;
  {
    CHCommandManager manager;
    manager.Post("a", "x", "", 0);
    manager.Post("b", "x", "", 0);
    manager.Post("b", "y", "", 0);
  }
  EXPECT_TRUE(log.Contains("exiting CHCommandManager...\n"));
  EXPECT_TRUE(log.Contains("commands: 2\n"));
}

TEST(CommandManagerTest, SplitStringAppendsCommaSeparatedFields) {
  struct Case {
    std::string text;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"1,,2", {"1", "", "2"}},
      {"", {}},
      {"1,2,", {"1", "2"}},
      {" 1.5 , -2 ,3", {"1.5", "-2", "3"}},
      {"one", {"one"}},
      {"\"a,b\"", {"\"a", "b\""}},  // no quote grouping
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> out;
    SplitString(c.text, out);
    EXPECT_EQ(out, c.fields);
  }

  std::vector<std::string> out{"kept"};
  SplitString("a,b", out);
  EXPECT_EQ(out, (std::vector<std::string>{"kept", "a", "b"}));
}
