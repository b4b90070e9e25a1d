// Each kind reads at a glance from the follow camera (behind along -z and above, so a look's
// front faces -z): a few meshes per look, the kind's colour on the largest part.
#include "scenes/store_goods_looks.h"

#include <string_view>

#include "engine/rendering.h"

namespace velto::scenes::store {

namespace {

// Builds the meshes that make a goods template recognisable. buildGoodsLooks looks the kind up in
// kLooks and runs two functions from its row, one for the folded look and one for the shelf look,
// each under its own group so that they can be shown separately. A kind without a row gets the
// shoe, a single look for both uses. The look functions keep no state: they only add coloured
// parts, without colliders, in coordinates local to their group.
constexpr Color kHanger = Color::rgb(90, 90, 96);
constexpr Color kCream = Color::rgb(236, 220, 196);
constexpr Color kCase = Color::rgb(38, 34, 40);
constexpr Color kGold = Color::rgb(212, 172, 80);
constexpr Color kMirror = Color::rgb(200, 210, 220);

// Darkens for factors below 1 and keeps the alpha: (200, 100, 50) at 0.6 becomes (120, 60, 30).
// Nothing is clamped, so a factor above 1 could leave the colour range.
Color shade(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

GameObject* part(Engine& e, const char* name, GameObject* parent, MeshKind mesh, Vec3 pos, Vec3 size, Color c,
                 Vec3 euler = {}) {
  GameObject* o = e.create(name, parent);
  o->setLocalPosition(pos);
  if (euler.x != 0 || euler.y != 0 || euler.z != 0) o->setLocalEulerAngles(euler);
  auto* mr = o->add<MeshRenderer>();
  mr->mesh = mesh;
  mr->size = size;
  mr->setSharedMaterial(makeMaterial(c));
  return o;
}

GameObject* group(Engine& e, const char* name, GameObject* parent) { return e.create(name, parent); }

// --- Folded looks (on tables and piles; they stack 0.5 apart, so each stays below that). Clothes
// lie flat with their top towards +z, so from above they show their outline. -----------------------

void foldedShirt(Engine& e, GameObject* g, Color c) {
  part(e, "Body", g, MeshKind::Box, {0, 0.06f, -0.02f}, {0.42f, 0.12f, 0.4f}, c);
  part(e, "SleeveL", g, MeshKind::Box, {-0.25f, 0.05f, 0.1f}, {0.14f, 0.1f, 0.16f}, c, {0, -20, 0});
  part(e, "SleeveR", g, MeshKind::Box, {0.25f, 0.05f, 0.1f}, {0.14f, 0.1f, 0.16f}, c, {0, 20, 0});
  // Spans heights 0.105 to 0.135, so it shows 0.015 above the body's top at 0.12.
  part(e, "Collar", g, MeshKind::Cylinder, {0, 0.12f, 0.13f}, {0.16f, 0.03f, 0.1f}, shade(c, 0.6f));
}

void foldedDress(Engine& e, GameObject* g, Color c) {
  part(e, "Skirt", g, MeshKind::Cylinder, {0, 0.05f, -0.07f}, {0.54f, 0.1f, 0.36f}, c);
  part(e, "Bodice", g, MeshKind::Box, {0, 0.06f, 0.14f}, {0.22f, 0.12f, 0.22f}, c);
  // Covers the seam where skirt and bodice overlap, and at 0.13 stands higher than both (0.1 and
  // 0.12), so it stays visible from above.
  part(e, "Waist", g, MeshKind::Box, {0, 0.065f, 0.04f}, {0.25f, 0.13f, 0.05f}, shade(c, 0.6f));
  for (float side : {-1.f, 1.f})
    part(e, "Strap", g, MeshKind::Box, {side * 0.08f, 0.04f, 0.27f}, {0.04f, 0.08f, 0.08f}, c);
}

void foldedPant(Engine& e, GameObject* g, Color c) {
  for (float side : {-1.f, 1.f}) {
    // The legs part towards the hems.
    part(e, "Leg", g, MeshKind::Box, {side * 0.1f, 0.06f, -0.03f}, {0.17f, 0.12f, 0.44f}, c, {0, -side * 6, 0});
  }
  part(e, "Waistband", g, MeshKind::Box, {0, 0.07f, 0.2f}, {0.36f, 0.14f, 0.07f}, shade(c, 0.6f));
  // The waistband's top is at 0.14, exactly where the button begins.
  part(e, "Button", g, MeshKind::Cylinder, {0, 0.145f, 0.2f}, {0.05f, 0.01f, 0.05f}, kGold);
}

void foldedJacket(Engine& e, GameObject* g, Color c) {
  part(e, "Body", g, MeshKind::Box, {0, 0.08f, 0}, {0.5f, 0.16f, 0.44f}, c);
  part(e, "Collar", g, MeshKind::Box, {0, 0.18f, 0.17f}, {0.34f, 0.05f, 0.1f}, shade(c, 0.6f));
  // Zip and pockets start just below the body's top at 0.16 and end just above it, so no faces
  // coincide and flicker.
  part(e, "Zip", g, MeshKind::Box, {0, 0.165f, -0.04f}, {0.045f, 0.012f, 0.34f}, kMirror);
  for (float side : {-1.f, 1.f})
    part(e, "Pocket", g, MeshKind::Box, {side * 0.14f, 0.163f, -0.1f}, {0.12f, 0.01f, 0.08f}, shade(c, 0.7f));
}

void lipstickPair(Engine& e, GameObject* g, Color c) {
  part(e, "Card", g, MeshKind::Box, {0, 0.03f, 0}, {0.46f, 0.06f, 0.3f}, Color::rgb(250, 236, 240));
  for (float side : {-1.f, 1.f}) {
    // Stands on the card, from 0.06 to 0.28. The tip starts inside it and ends at 0.42, which
    // keeps the pair under the stacking height.
    part(e, "Case", g, MeshKind::Cylinder, {side * 0.1f, 0.17f, 0}, {0.15f, 0.22f, 0.15f}, kCase);
    part(e, "Tip", g, MeshKind::Capsule, {side * 0.1f, 0.32f, 0}, {0.11f, 0.2f, 0.11f}, c);
  }
}

void closedCompact(Engine& e, GameObject* g, Color c) {
  part(e, "Base", g, MeshKind::Cylinder, {0, 0.05f, 0}, {0.44f, 0.1f, 0.44f}, shade(c, 0.55f));
  part(e, "Lid", g, MeshKind::Cylinder, {0, 0.13f, 0}, {0.44f, 0.06f, 0.44f}, c);
  // Sits on the front rim and spans 0.06 to 0.12, bridging the seam between base and lid at 0.1.
  part(e, "Clasp", g, MeshKind::Box, {0, 0.09f, -0.22f}, {0.1f, 0.06f, 0.04f}, kGold);
}

// --- Display looks (on shelves; clothes on a hanger) --------------------------------------------

void hanger(Engine& e, GameObject* g, float y) {
  // Callers pass a height 0.03 above the garment's top edge, which leaves a gap of 0.01 under the
  // bar: the shirt ends at 0.55 and its bar starts at 0.56.
  part(e, "Hanger", g, MeshKind::Box, {0, y, 0}, {0.34f, 0.04f, 0.04f}, kHanger);
}

void hungShirt(Engine& e, GameObject* g, Color c) {
  part(e, "Body", g, MeshKind::Box, {0, 0.3f, 0}, {0.4f, 0.5f, 0.08f}, c);
  // The opposite turns about z make the outer ends of both sleeves droop.
  part(e, "SleeveL", g, MeshKind::Box, {-0.26f, 0.47f, 0}, {0.2f, 0.13f, 0.08f}, c, {0, 0, 30});
  part(e, "SleeveR", g, MeshKind::Box, {0.26f, 0.47f, 0}, {0.2f, 0.13f, 0.08f}, c, {0, 0, -30});
  hanger(e, g, 0.58f);
}

void hungDress(Engine& e, GameObject* g, Color c) {
  // The three pieces narrow upwards and overlap by 0.01 to 0.02, so no gap shows between them.
  part(e, "Hem", g, MeshKind::Cylinder, {0, 0.14f, 0}, {0.54f, 0.24f, 0.12f}, c);
  part(e, "Skirt", g, MeshKind::Cylinder, {0, 0.34f, 0}, {0.34f, 0.18f, 0.1f}, c);
  part(e, "Bodice", g, MeshKind::Box, {0, 0.5f, 0}, {0.22f, 0.18f, 0.08f}, shade(c, 0.8f));
  hanger(e, g, 0.62f);
}

void hungPant(Engine& e, GameObject* g, Color c) {
  part(e, "LegL", g, MeshKind::Box, {-0.095f, 0.28f, 0}, {0.16f, 0.5f, 0.08f}, c, {0, 0, -4});
  part(e, "LegR", g, MeshKind::Box, {0.095f, 0.28f, 0}, {0.16f, 0.5f, 0.08f}, c, {0, 0, 4});
  part(e, "Waistband", g, MeshKind::Box, {0, 0.56f, 0}, {0.38f, 0.08f, 0.09f}, shade(c, 0.6f));
  hanger(e, g, 0.63f);
}

void hungJacket(Engine& e, GameObject* g, Color c) {
  part(e, "Body", g, MeshKind::Box, {0, 0.32f, 0}, {0.44f, 0.54f, 0.12f}, c);
  part(e, "SleeveL", g, MeshKind::Box, {-0.27f, 0.3f, 0}, {0.1f, 0.5f, 0.1f}, shade(c, 0.85f));
  part(e, "SleeveR", g, MeshKind::Box, {0.27f, 0.3f, 0}, {0.1f, 0.5f, 0.1f}, shade(c, 0.85f));
  // The body's front face is at z -0.06; the zip reaches -0.067 and so stands out towards the
  // camera.
  part(e, "Zip", g, MeshKind::Box, {0, 0.3f, -0.062f}, {0.04f, 0.5f, 0.01f}, kMirror);
  part(e, "Collar", g, MeshKind::Box, {0, 0.61f, 0}, {0.32f, 0.08f, 0.15f}, shade(c, 0.6f));
}

void standingLipstick(Engine& e, GameObject* g, Color c) {
  part(e, "Case", g, MeshKind::Cylinder, {0, 0.14f, 0}, {0.2f, 0.28f, 0.2f}, kCase);
  part(e, "Band", g, MeshKind::Cylinder, {0, 0.3f, 0}, {0.21f, 0.04f, 0.21f}, kGold);
  part(e, "Tip", g, MeshKind::Capsule, {0, 0.42f, 0}, {0.15f, 0.26f, 0.15f}, c);
}

void openCompact(Engine& e, GameObject* g, Color c) {
  part(e, "Base", g, MeshKind::Cylinder, {0, 0.04f, 0}, {0.42f, 0.08f, 0.42f}, shade(c, 0.55f));
  part(e, "Powder", g, MeshKind::Cylinder, {0, 0.085f, 0}, {0.34f, 0.02f, 0.34f}, c);
  // The lid stands open at the back, its mirror towards the camera.
  GameObject* lid = part(e, "Lid", g, MeshKind::Cylinder, {0, 0.28f, 0.22f}, {0.42f, 0.04f, 0.42f}, shade(c, 0.55f),
                         {-80, 0, 0});
  // A child of the lid, so it takes on the lid's tilt. It lies on the lid's upper face, which the
  // -80 degree turn points towards -z.
  part(e, "Mirror", lid, MeshKind::Cylinder, {0, 0.022f, 0}, {0.34f, 0.01f, 0.34f}, kMirror);
}

void shoe(Engine& e, GameObject* t, Color c) {
  // Lies along x, so the camera sees its profile: heel at -x, toe at +x.
  GameObject* g = group(e, "Look", t);
  part(e, "Sole", g, MeshKind::Box, {0, 0.03f, 0}, {0.56f, 0.06f, 0.24f}, kCream);
  part(e, "Upper", g, MeshKind::Box, {-0.12f, 0.15f, 0}, {0.28f, 0.2f, 0.22f}, c);
  part(e, "Toe", g, MeshKind::Sphere, {0.1f, 0.1f, 0}, {0.36f, 0.18f, 0.22f}, c);
  part(e, "Opening", g, MeshKind::Box, {-0.14f, 0.252f, 0}, {0.16f, 0.01f, 0.15f}, kCase);
  // Tilted so that the laces slope down towards the toe.
  part(e, "Laces", g, MeshKind::Box, {0.04f, 0.17f, 0}, {0.12f, 0.05f, 0.16f}, kCream, {0, 0, -30});
}

using Look = void (*)(Engine&, GameObject*, Color);
struct Looks {
  std::string_view kind;
  Look folded, display;
};
// A new kind of goods needs a row here, with its name spelled as in kGoods; without one it is
// shown as a shoe.
constexpr Looks kLooks[] = {
    {"TShirt", foldedShirt, hungShirt},    {"Dress", foldedDress, hungDress},
    {"Pant", foldedPant, hungPant},        {"Jacket", foldedJacket, hungJacket},
    {"Lipstick", lipstickPair, standingLipstick}, {"Blush", closedCompact, openCompact},
};

}  // namespace

void buildGoodsLooks(Engine& e, GameObject* t, const GoodsKind& k) {
  for (const Looks& l : kLooks) {
    if (l.kind != k.name) continue;
    l.folded(e, group(e, "HandLook", t), k.color);
    GameObject* display = group(e, "ShelfLook", t);
    l.display(e, display, k.color);
    // Only the folded look is visible on a fresh item; whatever shows the shelf look must also
    // hide the other, or both appear at once.
    display->setActive(false);
    return;
  }
  // Reached only when no row matched. This look is not split into hand and shelf groups, and it
  // stays active.
  shoe(e, t, k.color);
}

}  // namespace velto::scenes::store
