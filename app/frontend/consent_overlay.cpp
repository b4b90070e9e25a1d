// The consent SDK's form as the window shows it: a card over a dimmed screen, in the
// game's style, that the player dismisses with "CONSENT" or "DO NOT CONSENT".
#include <algorithm>

#include "app/frontend/frontend_internal.h"
#include "engine/widgets.h"

namespace velto::fe {

namespace {
// A rectangle is x, y, width, height from its bottom-left corner; points on the edges count as
// inside.
bool inside(const Vec4& r, Vec2 p) { return p.x >= r.x && p.x <= r.x + r.z && p.y >= r.y && p.y <= r.y + r.w; }

// The card for a screen; the buttons sit at its foot.
Vec4 cardRect(Vec2 screen, float s) {
  // Sizes are for a screen 960 pixels high and scale by s. At 540 x 960 the card is 480 wide,
  // starting at x 30 and y 180; at 400 wide the 90 % limit makes it 360.
  float cw = std::min(screen.x * 0.9f, 480 * s), ch = 600 * s;
  return {(screen.x - cw) * 0.5f, screen.y * 0.5f - ch * 0.5f, cw, ch};
}
}  // namespace

void ConsentOverlay::layout(Vec2 screen) {
  float s = screen.y / 960.0f;
  Vec4 card = cardRect(screen, s);
  float bw = card.z - 60 * s, bh = 70 * s, x = card.x + 30 * s;
  // Uses the same cardRect as drawConsent, so the buttons stay on the drawn card. At 540 x 960
  // consent spans y 300 to 370 and decline 210 to 280, with a gap of 20 between them.
  consentRect = {x, card.y + 120 * s, bw, bh};
  declineRect = {x, card.y + 30 * s, bw, bh};
}

int ConsentOverlay::hit(Vec2 p) const {
  if (inside(consentRect, p)) return 1;
  if (inside(declineRect, p)) return 2;
  return 0;
}

void Renderer::drawConsent(const ConsentOverlay& form, Vec2 screen) {
  float s = screen.y / 960.0f;
  rect({0, 0, screen.x, screen.y}, {0.08f, 0.09f, 0.16f, 0.78f}, 0);
  Vec4 card = cardRect(screen, s);
  rect(card, Color::rgb(250, 246, 238), 28 * s);
  const Color ink = Color::rgb(40, 40, 60), muted = Color::rgb(90, 94, 120), blue = Color::rgb(80, 150, 230);
  // card.w is the height, so this is the upper edge; y points up and the contents are placed
  // downwards from it.
  float top = card.y + card.w;
  bool tinted = true;
  if (const AtlasRegion* t = icon("check", tinted))
    rect({card.x + card.z * 0.5f - 32 * s, top - 90 * s, 64 * s, 64 * s}, blue, 0, 1, t);
  text("Velto asks for your consent", {card.x + 20 * s, top - 150 * s, card.z - 40 * s, 50 * s}, 32 * s, ink,
       TextAlign::Center, {}, true);
  text("to use your personal data to:", {card.x + 20 * s, top - 190 * s, card.z - 40 * s, 40 * s}, 24 * s, muted,
       TextAlign::Center, {}, true);
  const char* purposes[] = {"Personalised advertising and content", "Measure advertising and content",
                            "Understand audiences", "Develop and improve services"};
  float y = top - 250 * s;
  for (const char* p : purposes) {
    // A radius of half the side turns the square into a dot, and the offset of 12 centres it in
    // the 38 high row.
    rect({card.x + 44 * s, y + 12 * s, 14 * s, 14 * s}, blue, 7 * s);
    text(p, {card.x + 70 * s, y, card.z - 100 * s, 38 * s}, 22 * s, ink, TextAlign::Left, {}, true);
    y -= 42 * s;
  }
  auto button = [&](const Vec4& r, const char* caption, Color fillColour, Color textColour, bool pressed) {
    // Darkens a held button to 80 % and keeps its alpha. The codes compared below are the ones
    // hit() returns.
    Color c = pressed ? Color{fillColour.r * 0.8f, fillColour.g * 0.8f, fillColour.b * 0.8f, fillColour.a} : fillColour;
    rect(r, c, r.w * 0.5f);
    text(caption, r, 28 * s, textColour, TextAlign::Center, {}, true);
  };
  button(form.consentRect, "CONSENT", blue, Color::white(), form.pressed == 1);
  button(form.declineRect, "DO NOT CONSENT", Color::rgb(226, 228, 236), ink, form.pressed == 2);
}

}  // namespace velto::fe
