// The text box: texts with "#" line breaks, font lookup and the fonts of the
// mouse states, and the text record it queues.
#include <gtest/gtest.h>

#include <string>

#include "Halvo/interface/HFont.h"
#include "Halvo/render/HGraphics.h"
#include "Halvo/interface/HTextBox.h"

namespace {

// A renderer of its own with three named fonts, installed as the global one
// for the test.
class TextBoxTest : public ::testing::Test {
 protected:
  // Saves the current global renderer and points g_Graphics at the fixture's own, so every font
  // lookup and queued entry the text box makes lands in m_Graphics; each of the three fonts is
  // registered under a name the cases below refer to.
  void SetUp() override {
    m_Saved = g_Graphics;
    g_Graphics = &m_Graphics;
    for (const char* name : {"normal", "lit", "pressed"}) m_Graphics.AddFont(name, new CHFont("Face", 12, 0, 0));
  }
  // Frees the fonts of the fixture's renderer before putting the saved global back, so the next
  // test sees the renderer it had before this one.
  void TearDown() override {
    m_Graphics.FreeFonts();
    g_Graphics = m_Saved;
  }
  // Every box is 200 by 50, with fill colour 0x80FF0000 and outline 0xFF000000; the three strings
  // go in as normal, pressed and lit font names, in the same order Make takes them.
  CHTextBox Make(const std::string& normal, const std::string& pressed, const std::string& lit) {
    return CHTextBox("box", 200, 50, normal, pressed, lit, 2, true, false, 1.0f, 0x80FF0000u, 0xFF000000u);
  }
  CHGraphics m_Graphics;
  CHGraphics* m_Saved = nullptr;
};

// Each piece between '#' is trimmed and closed with '\n'; "##" keeps an empty line, "" stores
// nothing at all, and an existing '\n' is not a break point, so "line\nfeed" is one piece that
// still gets its own closing newline.
TEST_F(TextBoxTest, SetTextBreaksAtHashesAndTrimsThePieces) {
  struct Case {
    const char* given;
    const char* stored;
  } cases[] = {
      {"one#two", "one\ntwo\n"},
      {"  one  #  two ", "one\ntwo\n"},
      {"one##two", "one\n\ntwo\n"},
      {"", ""},
      {"line\nfeed", "line\nfeed\n"},
  };
  CHTextBox box = Make("normal", "", "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    // The typing state is made non-zero before each SetText, so the checks below show that SetText
    // resets it rather than it simply staying at zero.
    box.m_TypingProgress = 3.0f;
    box.m_TypingLength = 7;
    box.SetText(c.given);
    EXPECT_EQ(box.GetText(), c.stored);
    EXPECT_EQ(box.m_TypingProgress, 0.0f);
    EXPECT_EQ(box.m_TypingLength, 0);
  }
}

// 0x80FF0000 is read as ARGB: 0x80 = 128 gives alpha 128/255, red 0xFF gives 1.0 and green and
// blue 0.0; the outline 0xFF000000 gives alpha 1.0, and the packed value stays in m_Colour
// unchanged.
TEST_F(TextBoxTest, ColoursBecomeFloats) {
  CHTextBox box = Make("normal", "", "");
  EXPECT_EQ(box.GetColourF().r, 1.0f);
  EXPECT_EQ(box.GetColourF().g, 0.0f);
  EXPECT_EQ(box.GetColourF().b, 0.0f);
  // Exact float equality: the alpha has to be computed as a product with 1/255, since a division
  // by 255 may round differently and fail this check.
  EXPECT_EQ(box.GetColourF().a, 128.0f * (1.0f / 255.0f));
  EXPECT_EQ(box.GetOutlineColourF().a, 1.0f);
  EXPECT_EQ(box.m_Colour, 0x80FF0000u);
}

// States are 0 normal, 1 hover and 2 pressed; hover stays at 0 without a lit name, a press without
// a pressed name stays at the hover state, and names missing from the table still change the state
// but keep the normal font.
TEST_F(TextBoxTest, MouseStatesSelectTheirFonts) {
  CHFont* normal = m_Graphics.FindFont("normal");
  CHFont* lit = m_Graphics.FindFont("lit");
  CHFont* pressed = m_Graphics.FindFont("pressed");
  struct Case {
    const char* litName;
    const char* pressedName;
    int hoverState;
    CHFont* hoverFont;
    int pressState;
    CHFont* pressFont;
  } cases[] = {
      {"lit", "pressed", 1, lit, 2, pressed},
      {"", "", 0, normal, 0, normal},
      {"lit", "", 1, lit, 1, lit},
      {"", "pressed", 0, normal, 2, pressed},
      // A named font the table does not hold falls back to the normal font.
      {"absent", "absent", 1, normal, 2, normal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.litName) + "/" + c.pressedName);
    CHTextBox box = Make("normal", c.pressedName, c.litName);
    // Init resolves the font names; before any mouse event the current font is always the normal
    // one.
    ASSERT_EQ(box.Init(), S_OK);
    EXPECT_EQ(box.GetCurrentFont(), normal);
    box.OnHover(5, 5);
    EXPECT_EQ(box.GetState(), c.hoverState);
    EXPECT_EQ(box.GetCurrentFont(), c.hoverFont);
    box.OnPress(0);
    EXPECT_EQ(box.GetState(), c.pressState);
    EXPECT_EQ(box.GetCurrentFont(), c.pressFont);
    // Release goes back to the hover state and font, and leave always returns to state 0 with the
    // normal font.
    box.OnRelease(0);
    EXPECT_EQ(box.GetState(), c.hoverState);
    EXPECT_EQ(box.GetCurrentFont(), c.hoverFont);
    box.OnLeave(50, 50);
    EXPECT_EQ(box.GetState(), 0);
    EXPECT_EQ(box.GetCurrentFont(), normal);
  }
  // Missing names never enter the font table.
  EXPECT_EQ(m_Graphics.m_Fonts.size(), 3u);
  // The lookups of "absent" by every box added no entry, so the table still holds just the three
  // fonts from SetUp.
  EXPECT_EQ(m_Graphics.m_Fonts.count("absent"), 0u);
}

// A normal name missing from the table does not make Init fail; the box simply has a null current
// font.
TEST_F(TextBoxTest, AMissingNormalFontGivesANullFontAndNoTableEntry) {
  CHTextBox box = Make("nowhere", "", "");
  ASSERT_EQ(box.Init(), S_OK);
  EXPECT_EQ(box.GetCurrentFont(), nullptr);
  EXPECT_EQ(m_Graphics.m_Fonts.count("nowhere"), 0u);
}

TEST_F(TextBoxTest, UpdateQueuesItsTextOnlyWhileVisible) {
  CHTextBox box = Make("normal", "", "");
  ASSERT_EQ(box.Init(), S_OK);
  box.SetPosition(10.5f, 20.25f);
  // Set straight on the member; the queued record holds the width 200, so its fraction is dropped.
  box.m_Width = 200.9f;
  box.SetText("Hello#world");
  // Cleared right before Update, so the count below covers this one Update alone.
  m_Graphics.ClearInterfaceEntries();
  ASSERT_EQ(box.Update(0.1f), S_OK);
  ASSERT_EQ(m_Graphics.m_InterfaceEntries.size(), 1u);
  const auto& entry = m_Graphics.m_InterfaceEntries[0];
  EXPECT_TRUE(entry.isText);
  EXPECT_EQ(entry.effectName, "interface.fx");
  EXPECT_EQ(entry.text.font, m_Graphics.FindFont("normal"));
  EXPECT_EQ(entry.text.x, 10.5f);
  EXPECT_EQ(entry.text.y, 20.25f);
  EXPECT_EQ(entry.text.text, "Hello\nworld\n");
  EXPECT_EQ(entry.text.width, 200);
  EXPECT_EQ(entry.text.height, 50);
  EXPECT_EQ(entry.text.centered, 1);
  EXPECT_EQ(entry.text.colour, box.GetColourF());

  m_Graphics.ClearInterfaceEntries();
  // With m_Visible at zero, Update queues nothing; its return value is not checked here.
  box.m_Visible = 0;
  box.Update(0.1f);
  EXPECT_TRUE(m_Graphics.m_InterfaceEntries.empty());
}

}  // namespace
