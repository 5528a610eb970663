#include "tools/gamedata/ArtGenerator.h"
#include "tools/gamedata/Parallel.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#if defined(__SANITIZE_THREAD__)
// Cairo recycles patterns and surfaces through pools guarded by its own
// atomics, which the thread checker cannot see in an uninstrumented library;
// each drawing thread has its own surface and context, so the reuse it
// reports between threads is not a race of ours.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libcairo.so\n";
}
#endif

namespace gamedata {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    double r = 1, g = 1, b = 1;
};

Rgb FromHex(uint32_t c) { return {((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0}; }
Rgb Mix(Rgb a, Rgb b, double k) { return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k}; }
Rgb Light(Rgb c, double k) { return Mix(c, {1, 1, 1}, k); }
Rgb Dark(Rgb c, double k) { return Mix(c, {0, 0, 0}, k); }

Rgb FromHsv(double h, double s, double v)
{
    h = (h - std::floor(h)) * 6.0;
    const int i = int(h) % 6;
    const double f = h - std::floor(h), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return {v, t, p};
        case 1: return {q, v, p};
        case 2: return {p, v, t};
        case 3: return {p, q, v};
        case 4: return {t, p, v};
        default: return {v, p, q};
    }
}

// A small seeded generator (splitmix64): a sprite draws the same shapes on
// every run and platform.
struct Rng {
    uint64_t state;
    uint64_t Next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
};

// A built-in 5 x 7 font, so that labels and indices draw the same on every
// machine with no font files: each glyph is 7 rows of 5 cells, '#' set.
struct Glyph {
    char c;
    const char* rows;
};
constexpr Glyph kFont[] = {
    {'0', ".###.#...##..###.#.###..##...#.###."},
    {'1', "..#...##....#....#....#....#...###."},
    {'2', ".###.#...#....#...#...#...#...#####"},
    {'3', "#####...#...#.....#.....##...#.###."},
    {'4', "...#...##..#.#.#..#.#####...#....#."},
    {'5', "######....####.....#....##...#.###."},
    {'6', "..##..#...#....####.#...##...#.###."},
    {'7', "#####....#...#...#...#....#....#..."},
    {'8', ".###.#...##...#.###.#...##...#.###."},
    {'9', ".###.#...##...#.####....#...#..##.."},
    {'A', ".###.#...##...#######...##...##...#"},
    {'B', "####.#...##...#####.#...##...#####."},
    {'C', ".###.#...##....#....#....#...#.###."},
    {'D', "###..#..#.#...##...##...##..#.###.."},
    {'E', "######....#....####.#....#....#####"},
    {'F', "######....#....####.#....#....#...."},
    {'G', ".###.#...##....#.####...##...#.####"},
    {'H', "#...##...##...#######...##...##...#"},
    {'I', ".###...#....#....#....#....#...###."},
    {'J', "..###...#....#....#....#.#..#..##.."},
    {'K', "#...##..#.#.#..##...#.#..#..#.#...#"},
    {'L', "#....#....#....#....#....#....#####"},
    {'M', "#...###.###.#.##.#.##...##...##...#"},
    {'N', "#...##...###..##.#.##..###...##...#"},
    {'O', ".###.#...##...##...##...##...#.###."},
    {'P', "####.#...##...#####.#....#....#...."},
    {'Q', ".###.#...##...##...##.#.##..#..##.#"},
    {'R', "####.#...##...#####.#.#..#..#.#...#"},
    {'S', ".#####....#.....###.....#....#####."},
    {'T', "#####..#....#....#....#....#....#.."},
    {'U', "#...##...##...##...##...##...#.###."},
    {'V', "#...##...##...##...##...#.#.#...#.."},
    {'W', "#...##...##...##.#.##.#.##.#.#.#.#."},
    {'X', "#...##...#.#.#...#...#.#.#...##...#"},
    {'Y', "#...##...#.#.#...#....#....#....#.."},
    {'Z', "#####....#...#...#...#...#....#####"},
    {'+', ".......#....#..#####..#....#......."},
    {'-', "...............#####..............."},
    {'.', "..........................##...##.."},
    {'!', "..#....#....#....#....#.........#.."},
    {'?', ".###.#...#....#...#...#.........#.."},
    {'/', ".........#...#...#...#...#........."},
    {'%', "##...##..#...#...#...#...#..##...##"},
    {':', "......##...##........##...##......."},
    {' ', "..................................."},
};

const char* GlyphRows(char c)
{
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    for (const Glyph& g : kFont)
        if (g.c == c) return g.rows;
    return nullptr;
}

// Text in the built-in font, `scale` pixels per cell, its top left at (x, y).
// A character the font lacks draws as a hollow box.
void TextAt(cairo_t* cr, const std::string& text, double x, double y, double scale)
{
    // Accented Latin letters (U+00C0 to U+00FF) draw as their plain letter.
    static const char kLatin[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;  // the rest of a multi-byte character
        char plain = char(c);
        if (c >= 0x80) {
            const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
            plain = (c == 0xC3 && (next & 0xC0) == 0x80) ? kLatin[next & 0x3F] : '\0';
        }
        const char* rows = plain != '\0' ? GlyphRows(plain) : nullptr;
        if (rows) {
            for (int r = 0; r < 7; ++r)
                for (int k = 0; k < 5; ++k)
                    if (rows[r * 5 + k] == '#') cairo_rectangle(cr, x + k * scale, y + r * scale, scale, scale);
        } else {
            cairo_rectangle(cr, x, y, 5 * scale, 7 * scale);
            cairo_rectangle(cr, x + 4 * scale, y + scale, -3 * scale, 5 * scale);
        }
        x += 6 * scale;
    }
    cairo_fill(cr);
}

size_t Characters(const std::string& text)
{
    return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

// Text centred in a box, as large as fits.
void TextIn(cairo_t* cr, const std::string& text, double x, double y, double w, double h)
{
    const size_t n = Characters(text);
    if (n == 0) return;
    const double scale = std::min(w / (6.0 * double(n) - 1.0), h / 7.0);
    if (scale <= 0) return;
    const double tw = (6.0 * double(n) - 1.0) * scale, th = 7.0 * scale;
    TextAt(cr, text, x + (w - tw) / 2, y + (h - th) / 2, scale);
}

// One frame being drawn: the frame's box is (0, 0, w, h) in the context.
struct Frame {
    cairo_t* cr;
    const SpriteDesc& s;
    double w, h, m, cx, cy;  // size, smaller side, centre
    Rgb c;
    int32_t frame, frames;
    double t;  // 0 for the first frame, rising towards 1 over the frames
    uint64_t seed;

    Rng Shapes() const { return Rng{seed}; }  // the same for every frame
    Rng ThisFrame() const { return Rng{seed ^ (uint64_t(frame + 1) * 0xD6E8FEB86659FD93ull)}; }
    bool Animates() const { return frames > 1; }
    double Wave(double phase = 0) const { return std::sin(2 * kPi * (t + phase)); }
};

void Colour(cairo_t* cr, Rgb c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

void Polygon(cairo_t* cr, const std::vector<std::pair<double, double>>& points)
{
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0) cairo_move_to(cr, points[i].first, points[i].second);
        else cairo_line_to(cr, points[i].first, points[i].second);
    }
    cairo_close_path(cr);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    r = std::max(0.0, std::min({r, w / 2, h / 2}));
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Fills the current path with a light-to-dark gradient of the colour across
// (x0, y0)-(x1, y1), then outlines it darker.
void Shade(const Frame& f, double x0, double y0, double x1, double y1, double line, double alpha = 1.0)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    const Rgb a = Light(f.c, 0.35), b = Dark(f.c, 0.35);
    cairo_pattern_add_color_stop_rgba(p, 0, a.r, a.g, a.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, b.r, b.g, b.b, alpha);
    cairo_set_source(f.cr, p);
    cairo_fill_preserve(f.cr);
    cairo_pattern_destroy(p);
    Colour(f.cr, Dark(f.c, 0.6), alpha);
    cairo_set_line_width(f.cr, line);
    cairo_stroke(f.cr);
}

// A radial glow of the colour, opaque at the centre.
void GlowAt(const Frame& f, double x, double y, double r, Rgb inner, Rgb outer, double alpha)
{
    if (r <= 0) return;
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
    cairo_pattern_add_color_stop_rgba(p, 0, inner.r, inner.g, inner.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 0.35, outer.r, outer.g, outer.b, alpha * 0.8);
    cairo_pattern_add_color_stop_rgba(p, 1, outer.r, outer.g, outer.b, 0);
    cairo_set_source(f.cr, p);
    cairo_arc(f.cr, x, y, r, 0, 2 * kPi);
    cairo_fill(f.cr);
    cairo_pattern_destroy(p);
}

// Saves the state and moves the origin to the frame's centre, stretched so
// that a circle of the smaller side fills the frame.
void Centre(const Frame& f)
{
    cairo_save(f.cr);
    cairo_translate(f.cr, f.cx, f.cy);
    cairo_scale(f.cr, f.w / f.m, f.h / f.m);
}

double Line(const Frame& f, double part) { return std::max(1.0, f.m * part); }

// Points of a ring of `n` corners at radii from `radius(i)`, turned by `turn`.
std::vector<std::pair<double, double>> Star(double cx, double cy, int n, double turn, const auto& radius, double sx = 1, double sy = 1)
{
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < n; ++i) {
        const double a = turn + 2 * kPi * i / n;
        const double r = radius(i);
        pts.emplace_back(cx + std::cos(a) * r * sx, cy + std::sin(a) * r * sy);
    }
    return pts;
}

void Block(const Frame& f)
{
    const double inset = std::min(1.0, f.m / 4);
    RoundedRect(f.cr, inset, inset, f.w - 2 * inset, f.h - 2 * inset, f.m * 0.15);
    Shade(f, 0, 0, f.w, f.h, Line(f, 0.06));
    if (f.Animates()) {
        // A highlight band sweeping across, one place per frame.
        const double x = f.w * (0.1 + 0.8 * f.t);
        Colour(f.cr, Light(f.c, 0.8), 0.6);
        cairo_rectangle(f.cr, x, inset, std::max(1.0, f.w * 0.1), f.h - 2 * inset);
        cairo_fill(f.cr);
    }
}

// A ship facing right (angle 0), its engine flame flickering.
void Hull(const Frame& f)
{
    const double sweep = 0.08 * (f.s.variant % 4), fat = 0.04 * ((f.s.variant / 4) % 3);
    auto P = [&](double u, double v) { return std::make_pair(f.w * u, f.h * v); };
    Polygon(f.cr, {P(0.97, 0.5), P(0.62, 0.36 - fat), P(0.42 + sweep, 0.06), P(0.24 + sweep, 0.06),
                   P(0.32, 0.38 - fat), P(0.14, 0.42), P(0.14, 0.58), P(0.32, 0.62 + fat), P(0.24 + sweep, 0.94),
                   P(0.42 + sweep, 0.94), P(0.62, 0.64 + fat)});
    Shade(f, 0, 0, 0, f.h, Line(f, 0.04));
    cairo_save(f.cr);
    cairo_translate(f.cr, f.w * 0.66, f.h * 0.5);
    cairo_scale(f.cr, f.w * 0.12, f.h * 0.07);
    cairo_arc(f.cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(f.cr);
    Colour(f.cr, Light(f.c, 0.7));
    cairo_fill(f.cr);
    Rng r = f.ThisFrame();
    const double flame = f.w * (0.06 + 0.08 * (f.Animates() ? r.Unit() : 0.5));
    Polygon(f.cr, {P(0.14, 0.43), {f.w * 0.14 - flame, f.h * 0.5}, P(0.14, 0.57)});
    Colour(f.cr, {1.0, 0.85, 0.4}, 0.9);
    cairo_fill(f.cr);
}

// An enemy of a family (the variant): each family has its own outline, its
// frames turn or pulse.
void Enemy(const Frame& f)
{
    cairo_t* cr = f.cr;
    const double R = f.m * 0.46;
    const int family = f.s.variant % 6;
    switch (family) {
        case 0: {  // spiked: a star turning
            const int n = 5 + f.s.variant / 6 % 4;
            Polygon(cr, Star(f.cx, f.cy, 2 * n, 2 * kPi * f.t / n, [&](int i) { return i % 2 ? R * 0.5 : R; }, f.w / f.m, f.h / f.m));
            Shade(f, 0, 0, f.w, f.h, Line(f, 0.03));
            GlowAt(f, f.cx, f.cy, R * 0.3, {1, 1, 1}, Light(f.c, 0.4), 1.0);
            break;
        }
        case 1: {  // saucer: a dome over a disc, its lights running round
            cairo_save(cr);
            cairo_translate(cr, f.cx, f.cy + f.h * 0.08);
            cairo_scale(cr, f.w * 0.46, f.h * 0.2);
            cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
            cairo_restore(cr);
            Shade(f, 0, f.cy - f.h * 0.1, 0, f.cy + f.h * 0.3, Line(f, 0.03));
            cairo_save(cr);
            cairo_translate(cr, f.cx, f.cy);
            cairo_scale(cr, f.w * 0.2, f.h * 0.3);
            cairo_arc(cr, 0, 0, 1, kPi, 2 * kPi);
            cairo_restore(cr);
            Colour(cr, Light(f.c, 0.6), 0.9);
            cairo_fill(cr);
            for (int i = 0; i < 5; ++i) {
                const bool lit = f.Animates() ? (i == f.frame % 5) : i % 2 == 0;
                Colour(cr, lit ? Rgb{1, 1, 0.6} : Dark(f.c, 0.5));
                cairo_arc(cr, f.w * (0.2 + 0.15 * i), f.cy + f.h * 0.08, std::max(0.5, f.m * 0.04), 0, 2 * kPi);
                cairo_fill(cr);
            }
            break;
        }
        case 2: {  // dart: an arrow with fins, facing left at the player
            auto P = [&](double u, double v) { return std::make_pair(f.w * u, f.h * v); };
            Polygon(cr, {P(0.03, 0.5), P(0.6, 0.1), P(0.5, 0.4), P(0.95, 0.2), P(0.8, 0.5), P(0.95, 0.8), P(0.5, 0.6), P(0.6, 0.9)});
            Shade(f, 0, 0, 0, f.h, Line(f, 0.03));
            GlowAt(f, f.w * 0.88, f.cy, f.m * (0.1 + 0.06 * (f.Animates() ? f.ThisFrame().Unit() : 0.5)), {1, 1, 1}, f.c, 1.0);
            break;
        }
        case 3: {  // crab: a shell with two claws opening and closing
            const double open = 0.15 + 0.15 * (f.Animates() ? 0.5 + 0.5 * f.Wave() : 0.5);
            for (int side = -1; side <= 1; side += 2) {
                Centre(f);
                cairo_rotate(cr, side * open * kPi);
                cairo_move_to(cr, 0, 0);
                cairo_arc(cr, -R * 0.55, 0, R * 0.45, side > 0 ? kPi / 2 : kPi, side > 0 ? kPi : 3 * kPi / 2);
                cairo_close_path(cr);
                cairo_restore(cr);
                Colour(cr, Dark(f.c, 0.2));
                cairo_fill(cr);
            }
            cairo_save(cr);
            cairo_translate(cr, f.cx + f.w * 0.08, f.cy);
            cairo_scale(cr, f.w * 0.3, f.h * 0.36);
            cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
            cairo_restore(cr);
            Shade(f, 0, 0, f.w, f.h, Line(f, 0.03));
            break;
        }
        case 4: {  // eye: a ball whose iris looks around
            cairo_save(cr);
            cairo_translate(cr, f.cx, f.cy);
            cairo_scale(cr, f.w * 0.46, f.h * 0.46);
            cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
            cairo_restore(cr);
            Shade(f, 0, 0, f.w, f.h, Line(f, 0.03));
            const double a = 2 * kPi * f.t;
            const double ix = f.cx + std::cos(a) * f.w * 0.14, iy = f.cy + std::sin(a) * f.h * 0.14;
            Colour(cr, {0.95, 0.95, 0.9});
            cairo_arc(cr, ix, iy, f.m * 0.2, 0, 2 * kPi);
            cairo_fill(cr);
            Colour(cr, Dark(f.c, 0.8));
            cairo_arc(cr, ix, iy, f.m * 0.09, 0, 2 * kPi);
            cairo_fill(cr);
            break;
        }
        default: {  // hexagon: a turning shell round a pulsing core
            Polygon(cr, Star(f.cx, f.cy, 6, kPi / 3 * f.t, [&](int) { return R; }, f.w / f.m, f.h / f.m));
            Shade(f, 0, 0, f.w, f.h, Line(f, 0.04));
            Polygon(cr, Star(f.cx, f.cy, 6, -kPi / 3 * f.t, [&](int) { return R * 0.55; }, f.w / f.m, f.h / f.m));
            Colour(cr, Dark(f.c, 0.4));
            cairo_fill(cr);
            GlowAt(f, f.cx, f.cy, R * (0.25 + 0.1 * f.Wave()), {1, 1, 1}, Light(f.c, 0.5), 1.0);
            break;
        }
    }
}

// A boss: layered armour round a core that pulses, with turrets.
void Boss(const Frame& f)
{
    cairo_t* cr = f.cr;
    Rng shapes = f.Shapes();
    const int n = 8 + 2 * (f.s.variant % 4);
    const double sx = f.w / f.m, sy = f.h / f.m, R = f.m * 0.48;
    std::vector<double> radii;
    for (int i = 0; i < n; ++i) radii.push_back(i % 2 ? R * shapes.Range(0.7, 0.85) : R);
    Polygon(cr, Star(f.cx, f.cy, n, 0, [&](int i) { return radii[size_t(i)]; }, sx, sy));
    Shade(f, 0, 0, f.w, f.h, Line(f, 0.02));
    Polygon(cr, Star(f.cx, f.cy, n, kPi / n, [&](int) { return R * 0.6; }, sx, sy));
    Colour(cr, Dark(f.c, 0.45));
    cairo_fill(cr);
    for (int i = 0; i < 4; ++i) {
        const double a = kPi / 4 + kPi / 2 * i;
        Colour(cr, Light(f.c, 0.2));
        cairo_arc(cr, f.cx + std::cos(a) * R * 0.62 * sx, f.cy + std::sin(a) * R * 0.62 * sy, f.m * 0.07, 0, 2 * kPi);
        cairo_fill(cr);
    }
    GlowAt(f, f.cx, f.cy, R * (0.32 + 0.08 * f.Wave()), {1, 1, 1}, Light(f.c, 0.5), 1.0);
}

// A shot along its longer side, with a white core that flickers.
void Projectile(const Frame& f)
{
    cairo_t* cr = f.cr;
    const bool across = f.h > f.w;
    cairo_save(cr);
    if (across) {
        cairo_translate(cr, f.w, 0);
        cairo_rotate(cr, kPi / 2);
    }
    const double L = across ? f.h : f.w, T = across ? f.w : f.h;
    const double flick = f.Animates() ? 0.85 + 0.15 * f.ThisFrame().Unit() : 1.0;
    RoundedRect(cr, L * 0.04, T * 0.15, L * 0.92 * flick, T * 0.7, T * 0.35);
    Colour(cr, f.c, 0.9);
    cairo_fill(cr);
    RoundedRect(cr, L * 0.2, T * 0.33, L * 0.72 * flick, T * 0.34, T * 0.17);
    Colour(cr, Light(f.c, 0.8));
    cairo_fill(cr);
    cairo_restore(cr);
}

// A beam along its longer side: transparent edges, a white core, its width
// pulsing.
void Beam(const Frame& f)
{
    cairo_t* cr = f.cr;
    const bool across = f.h > f.w;
    const double T = across ? f.w : f.h;
    const double half = T * (0.5 - 0.06 * (f.Animates() ? 0.5 + 0.5 * f.Wave() : 0));
    cairo_pattern_t* p = across ? cairo_pattern_create_linear(f.cx - half, 0, f.cx + half, 0)
                                : cairo_pattern_create_linear(0, f.cy - half, 0, f.cy + half);
    const Rgb core = Light(f.c, 0.85);
    cairo_pattern_add_color_stop_rgba(p, 0, f.c.r, f.c.g, f.c.b, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.3, f.c.r, f.c.g, f.c.b, 0.8);
    cairo_pattern_add_color_stop_rgba(p, 0.5, core.r, core.g, core.b, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.7, f.c.r, f.c.g, f.c.b, 0.8);
    cairo_pattern_add_color_stop_rgba(p, 1, f.c.r, f.c.g, f.c.b, 0);
    cairo_set_source(cr, p);
    if (across) cairo_rectangle(cr, f.cx - half, 0, 2 * half, f.h);
    else cairo_rectangle(cr, 0, f.cy - half, f.w, 2 * half);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void ScaledGlow(const Frame& f, double r, Rgb inner, double alpha)
{
    Centre(f);
    Frame unit = f;
    unit.cx = unit.cy = 0;
    GlowAt(unit, 0, 0, r, inner, f.c, alpha);
    cairo_restore(f.cr);
}

void Glow(const Frame& f) { ScaledGlow(f, f.m * 0.5 * (f.Animates() ? 0.8 + 0.2 * f.Wave() : 1.0), Light(f.c, 0.6), 1.0); }

// An explosion growing and fading over the frames.
void Burst(const Frame& f)
{
    cairo_t* cr = f.cr;
    const double t = f.Animates() ? f.t : 0.5;
    const double R = f.m * 0.5 * (0.3 + 0.7 * t), fade = 1.0 - 0.7 * t;
    Rng shapes = f.Shapes();
    std::vector<double> len;
    for (int i = 0; i < 14; ++i) len.push_back(i % 2 ? shapes.Range(0.35, 0.6) : shapes.Range(0.8, 1.0));
    Centre(f);
    Polygon(cr, Star(0, 0, 14, 0.3 * t, [&](int i) { return R * len[size_t(i)]; }));
    Colour(cr, f.c, fade);
    cairo_fill(cr);
    cairo_restore(cr);
    ScaledGlow(f, R * 0.7, {1, 1, 0.85}, fade);
}

// A ring growing and thinning over the frames.
void Ring(const Frame& f)
{
    cairo_t* cr = f.cr;
    const double t = f.Animates() ? f.t : 1.0;
    const double line = std::max(1.0, f.m * 0.1 * (1.2 - 0.8 * t));
    const double r = std::max(0.5, (f.m * 0.5 - line / 2) * (0.35 + 0.65 * t));
    Centre(f);
    cairo_arc(cr, 0, 0, r, 0, 2 * kPi);
    cairo_restore(cr);
    Colour(cr, Light(f.c, 0.2), f.Animates() ? 1.0 - 0.6 * t : 1.0);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

// An irregular rock or shard turning over the frames; asteroids carry craters.
void Rock(const Frame& f, bool asteroid)
{
    cairo_t* cr = f.cr;
    Rng shapes = f.Shapes();
    const int n = asteroid ? 11 + int(shapes.Next() % 4) : 5 + int(shapes.Next() % 3);
    std::vector<double> radii;
    for (int i = 0; i < n; ++i) radii.push_back(f.m * 0.48 * (asteroid ? shapes.Range(0.78, 1.0) : shapes.Range(0.45, 1.0)));
    const double turn = 2 * kPi * f.t;
    Centre(f);
    cairo_rotate(cr, turn);
    Polygon(cr, Star(0, 0, n, 0, [&](int i) { return radii[size_t(i)]; }));
    Frame local = f;
    Shade(local, -f.m / 2, -f.m / 2, f.m / 2, f.m / 2, Line(f, asteroid ? 0.03 : 0.06));
    if (asteroid) {
        const int craters = 3 + int(shapes.Next() % 3);
        for (int k = 0; k < craters; ++k) {
            const double a = shapes.Range(0, 2 * kPi), d = f.m * shapes.Range(0.05, 0.25), r = f.m * shapes.Range(0.05, 0.11);
            Colour(cr, Dark(f.c, 0.5), 0.8);
            cairo_arc(cr, std::cos(a) * d, std::sin(a) * d, r, 0, 2 * kPi);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

// A soft spark that shrinks over the frames.
void Particle(const Frame& f) { ScaledGlow(f, f.m * 0.5 * (f.Animates() ? 1.0 - 0.6 * f.t : 1.0), {1, 1, 1}, 1.0); }

// Scattered stars on a transparent tile, twinkling over the frames; a few
// stars are always drawn so that no tile is empty. Dots are filled a
// brightness level at a time (one path each), small ones as squares.
void StarTile(const Frame& f, bool opaque)
{
    cairo_t* cr = f.cr;
    Rng shapes = f.Shapes();
    const int count = int(std::clamp(f.w * f.h / (opaque ? 900.0 : 350.0), 3.0, 4000.0));
    constexpr int kLevels = 6;
    struct Dot {
        double x, y, size;
    };
    std::vector<Dot> levels[kLevels];
    for (int i = 0; i < count; ++i) {
        const double x = shapes.Range(0, f.w), y = shapes.Range(0, f.h);
        const double size = shapes.Range(0.4, 1.4) * std::max(1.0, f.m / 256.0);
        const double phase = shapes.Unit();
        const double a = f.Animates() ? 0.5 + 0.5 * std::sin(2 * kPi * (f.t + phase)) : phase;
        levels[std::min(kLevels - 1, int(a * kLevels))].push_back({x, y, size});
    }
    for (int level = 0; level < kLevels; ++level) {
        for (const Dot& d : levels[level]) {
            if (d.size < 1.0) {
                cairo_rectangle(cr, std::floor(d.x), std::floor(d.y), 1, 1);
            } else {
                cairo_new_sub_path(cr);
                cairo_arc(cr, d.x, d.y, d.size, 0, 2 * kPi);
            }
        }
        Colour(cr, Light(f.c, 0.4 + 0.1 * level), 0.35 + 0.65 * (level + 1) / kLevels);
        cairo_fill(cr);
    }
}

// An opaque space scene: a dark gradient, drifting nebulae, stars.
void Backdrop(const Frame& f)
{
    cairo_t* cr = f.cr;
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, f.h);
    const Rgb top = Dark(f.c, 0.88), bottom = Dark(f.c, 0.7);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, 0, f.w, f.h);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    Rng shapes = f.Shapes();
    for (int i = 0; i < 5; ++i) {
        const double x = shapes.Range(0, f.w) + f.w * 0.05 * f.Wave(shapes.Unit()), y = shapes.Range(0, f.h);
        const double r = f.m * shapes.Range(0.2, 0.6);
        cairo_pattern_t* n = cairo_pattern_create_radial(x, y, 0, x, y, r);
        const Rgb c = Mix(f.c, FromHsv(shapes.Unit(), 0.6, 0.8), 0.4);
        cairo_pattern_add_color_stop_rgba(n, 0, c.r, c.g, c.b, 0.35);
        cairo_pattern_add_color_stop_rgba(n, 1, c.r, c.g, c.b, 0);
        cairo_set_source(cr, n);
        cairo_arc(cr, x, y, r, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_pattern_destroy(n);
    }
    Frame stars = f;
    stars.c = Light(f.c, 0.7);
    StarTile(stars, true);
}

// A bubble: clear inside, coloured towards its rim, a highlight running round.
void Shield(const Frame& f)
{
    cairo_t* cr = f.cr;
    Centre(f);
    const double R = f.m * 0.48;
    cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, R);
    cairo_pattern_add_color_stop_rgba(p, 0, f.c.r, f.c.g, f.c.b, 0.05);
    cairo_pattern_add_color_stop_rgba(p, 0.8, f.c.r, f.c.g, f.c.b, 0.25);
    cairo_pattern_add_color_stop_rgba(p, 1, f.c.r, f.c.g, f.c.b, 0.7);
    cairo_set_source(cr, p);
    cairo_arc(cr, 0, 0, R, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    Colour(cr, Light(f.c, 0.5), 0.9);
    cairo_set_line_width(cr, std::max(1.0, f.m * 0.03));
    cairo_arc(cr, 0, 0, R, 0, 2 * kPi);
    cairo_stroke(cr);
    const double a = 2 * kPi * f.t - kPi * 0.75;
    Colour(cr, {1, 1, 1}, 0.8);
    cairo_set_line_width(cr, std::max(1.0, f.m * 0.05));
    cairo_arc(cr, 0, 0, R * 0.85, a, a + kPi / 4);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void Label(const Frame& f, double x, double y, double w, double h, Rgb c)
{
    if (f.s.label.empty()) return;
    Colour(f.cr, c);
    TextIn(f.cr, f.s.label, x, y, w, h);
}

// A symbol of the variant, white, in a box.
void Symbol(const Frame& f, double x, double y, double w, double h)
{
    cairo_t* cr = f.cr;
    const double cx = x + w / 2, cy = y + h / 2, r = std::min(w, h) / 2;
    switch (f.s.variant % 8) {
        case 0: Polygon(cr, Star(cx, cy, 10, -kPi / 2, [&](int i) { return i % 2 ? r * 0.45 : r; })); break;
        case 1:
            cairo_rectangle(cr, cx - r * 0.25, cy - r, r * 0.5, 2 * r);
            cairo_rectangle(cr, cx - r, cy - r * 0.25, 2 * r, r * 0.5);
            break;
        case 2: cairo_arc(cr, cx, cy, r * 0.8, 0, 2 * kPi); break;
        case 3: Polygon(cr, Star(cx, cy, 3, -kPi / 2, [&](int) { return r; })); break;
        case 4: Polygon(cr, {{cx + r * 0.2, cy - r}, {cx - r * 0.5, cy + r * 0.1}, {cx, cy + r * 0.1}, {cx - r * 0.2, cy + r}, {cx + r * 0.5, cy - r * 0.1}, {cx, cy - r * 0.1}}); break;
        case 5: Polygon(cr, Star(cx, cy, 4, 0, [&](int) { return r; })); break;
        case 6: Polygon(cr, {{cx - r * 0.6, cy - r}, {cx + r * 0.6, cy}, {cx - r * 0.6, cy + r}, {cx - r * 0.2, cy}}); break;
        default: cairo_rectangle(cr, cx - r * 0.7, cy - r * 0.7, r * 1.4, r * 1.4); break;
    }
    Colour(cr, Light(f.c, 0.85));
    cairo_fill(cr);
}

// A collectable: a glowing diamond or disc with its label, pulsing.
void Pickup(const Frame& f)
{
    cairo_t* cr = f.cr;
    const double k = f.Animates() ? 0.9 + 0.1 * f.Wave() : 1.0;
    ScaledGlow(f, f.m * 0.5 * k, Light(f.c, 0.3), 0.6);
    cairo_save(cr);
    cairo_translate(cr, f.cx, f.cy);
    cairo_scale(cr, f.w / f.m * k, f.h / f.m * k);
    if (f.s.variant % 2 == 0) Polygon(cr, Star(0, 0, 4, 0, [&](int) { return f.m * 0.4; }));
    else cairo_arc(cr, 0, 0, f.m * 0.36, 0, 2 * kPi);
    cairo_restore(cr);
    Shade(f, 0, 0, f.w, f.h, Line(f, 0.04));
    if (f.s.label.empty()) Symbol(f, f.cx - f.w * 0.18, f.cy - f.h * 0.18, f.w * 0.36, f.h * 0.36);
    else Label(f, f.w * 0.25, f.h * 0.3, f.w * 0.5, f.h * 0.4, {1, 1, 1});
}

// An icon: a rounded tile, its border tinted per frame (one frame per
// rarity), a symbol or its label.
void Icon(const Frame& f)
{
    cairo_t* cr = f.cr;
    const double line = Line(f, 0.06);
    RoundedRect(cr, line / 2, line / 2, f.w - line, f.h - line, f.m * 0.15);
    Colour(cr, Dark(f.c, 0.65));
    cairo_fill_preserve(cr);
    const Rgb border = f.Animates() ? FromHsv(0.55 + 0.8 * f.t, 0.7, 1.0) : f.c;
    Colour(cr, border);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    if (f.s.label.empty()) Symbol(f, f.w * 0.22, f.h * 0.22, f.w * 0.56, f.h * 0.56);
    else Label(f, f.w * 0.15, f.h * 0.2, f.w * 0.7, f.h * 0.6, Light(f.c, 0.85));
}

// A window panel: a dark translucent fill inside a coloured frame, its label
// in the top left. The border is even all round, so that it slices.
void Panel(const Frame& f)
{
    cairo_t* cr = f.cr;
    const double line = std::max(2.0, std::min(f.m * 0.04, 6.0));
    RoundedRect(cr, line / 2, line / 2, f.w - line, f.h - line, std::min(f.m * 0.1, 12.0));
    Colour(cr, Dark(f.c, 0.85), 0.88);
    cairo_fill_preserve(cr);
    Colour(cr, f.c, f.Animates() ? 0.7 + 0.3 * f.Wave() : 1.0);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    const double th = std::min(f.h * 0.25, 28.0);
    Label(f, line * 3, line * 2, std::min(f.w - line * 6, th * 6.0), th, Light(f.c, 0.6));
}

// A bar: an outline with a fill; over several frames the fill grows.
void Bar(const Frame& f)
{
    cairo_t* cr = f.cr;
    const double line = std::max(1.0, std::min(f.m * 0.15, 3.0));
    const double level = f.Animates() ? double(f.frame + 1) / f.frames : 1.0;
    Colour(cr, Dark(f.c, 0.8), 0.8);
    cairo_rectangle(cr, 0, 0, f.w, f.h);
    cairo_fill(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, f.h);
    const Rgb a = Light(f.c, 0.4), b = Dark(f.c, 0.2);
    cairo_pattern_add_color_stop_rgb(p, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(p, 1, b.r, b.g, b.b);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, line, line, std::max(0.0, (f.w - 2 * line) * level), std::max(0.0, f.h - 2 * line));
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    Colour(cr, Light(f.c, 0.5));
    cairo_set_line_width(cr, line);
    cairo_rectangle(cr, line / 2, line / 2, f.w - line, f.h - line);
    cairo_stroke(cr);
}

// A button: frames are its states (normal, lit, pressed, ...).
void Button(const Frame& f)
{
    cairo_t* cr = f.cr;
    const double line = Line(f, 0.06);
    const double lift = f.Animates() ? (f.frame % 3 == 1 ? 0.25 : f.frame % 3 == 2 ? -0.3 : 0.0) : 0.0;
    Frame lit = f;
    lit.c = lift >= 0 ? Light(f.c, lift) : Dark(f.c, -lift);
    RoundedRect(cr, line / 2, line / 2, f.w - line, f.h - line, f.m * 0.25);
    Shade(lit, 0, 0, 0, f.h, line);
    Label(lit, f.w * 0.12, f.h * 0.2, f.w * 0.76, f.h * 0.6, {1, 1, 1});
}

// A pointer arrow (even variants) or a crosshair turning over the frames.
void Cursor(const Frame& f)
{
    cairo_t* cr = f.cr;
    if (f.s.variant % 2 == 0) {
        auto P = [&](double u, double v) { return std::make_pair(f.w * u, f.h * v); };
        Polygon(cr, {P(0.05, 0.02), P(0.05, 0.85), P(0.28, 0.65), P(0.45, 0.98), P(0.6, 0.9), P(0.43, 0.58), P(0.72, 0.58)});
        Colour(cr, Light(f.c, f.Animates() ? 0.4 + 0.3 * f.Wave() : 0.6));
        cairo_fill_preserve(cr);
        Colour(cr, Dark(f.c, 0.7));
        cairo_set_line_width(cr, Line(f, 0.05));
        cairo_stroke(cr);
        return;
    }
    Centre(f);
    cairo_rotate(cr, kPi / 2 * f.t);
    const double R = f.m * 0.42;
    cairo_set_line_width(cr, Line(f, 0.08));
    Colour(cr, f.c);
    cairo_arc(cr, 0, 0, R * 0.7, 0, 2 * kPi);
    cairo_stroke(cr);
    for (int i = 0; i < 4; ++i) {
        const double a = kPi / 2 * i;
        cairo_move_to(cr, std::cos(a) * R * 0.35, std::sin(a) * R * 0.35);
        cairo_line_to(cr, std::cos(a) * R * 1.1, std::sin(a) * R * 1.1);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

// An emblem: a ring round a winged chevron, a glint sweeping over it.
void Logo(const Frame& f)
{
    cairo_t* cr = f.cr;
    Centre(f);
    const double R = f.m * 0.46;
    cairo_set_line_width(cr, std::max(1.0, R * 0.1));
    Colour(cr, f.c);
    cairo_arc(cr, 0, 0, R * 0.92, 0, 2 * kPi);
    cairo_stroke(cr);
    Polygon(cr, {{0, -R * 0.7}, {R * 0.65, R * 0.45}, {0, R * 0.1}, {-R * 0.65, R * 0.45}});
    Frame local = f;
    Shade(local, 0, -R, 0, R, std::max(1.0, R * 0.04));
    cairo_restore(cr);
    if (!f.s.label.empty()) Label(f, f.w * 0.3, f.h * 0.62, f.w * 0.4, f.h * 0.18, Light(f.c, 0.8));
    if (f.Animates()) {
        const double x = f.w * (1.4 * f.t - 0.2);
        cairo_pattern_t* p = cairo_pattern_create_linear(x - f.w * 0.1, 0, x + f.w * 0.1, 0);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0);
        cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 0.5);
        cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
        Centre(f);
        cairo_arc(cr, 0, 0, f.m * 0.46, 0, 2 * kPi);
        cairo_restore(cr);
        cairo_clip(cr);
        cairo_set_source(cr, p);
        cairo_rectangle(cr, x - f.w * 0.1, 0, f.w * 0.2, f.h);
        cairo_fill(cr);
        cairo_reset_clip(cr);
        cairo_pattern_destroy(p);
    }
}

// Lettering: the label, or a row of letter-like blocks, with a shadow.
void Wordmark(const Frame& f)
{
    cairo_t* cr = f.cr;
    const double shadow = std::max(1.0, f.h * 0.04);
    if (!f.s.label.empty()) {
        Colour(cr, Dark(f.c, 0.7), 0.8);
        TextIn(cr, f.s.label, shadow, shadow, f.w - shadow, f.h - shadow);
        Colour(cr, f.Animates() ? Light(f.c, 0.3 + 0.3 * f.Wave()) : Light(f.c, 0.3));
        TextIn(cr, f.s.label, 0, 0, f.w - shadow, f.h - shadow);
        return;
    }
    Rng shapes = f.Shapes();
    const int letters = std::max(1, int(f.w / std::max(1.0, f.h * 0.7)));
    const double cell = f.w / letters;
    for (int i = 0; i < letters; ++i) {
        const double x = i * cell + cell * 0.12, w = cell * 0.76;
        const double top = f.h * shapes.Range(0.1, 0.3);
        Colour(cr, Dark(f.c, 0.7), 0.8);
        cairo_rectangle(cr, x + shadow, top + shadow, w, f.h * 0.85 - top);
        cairo_fill(cr);
        Colour(cr, Light(f.c, f.Animates() ? 0.3 + 0.3 * std::sin(2 * kPi * (f.t + double(i) / letters)) : 0.3));
        cairo_rectangle(cr, x, top, w, f.h * 0.85 - top);
        cairo_fill(cr);
    }
}

void DrawOn(cairo_t* cr, const SpriteDesc& s, int32_t frame)
{
    const double w = s.width, h = s.height;
    Frame f{cr, s, w, h, std::min(w, h), w / 2, h / 2, FromHex(SpriteColour(s)), frame, s.frames,
            s.frames > 1 ? double(frame) / s.frames : 0.0,
            uint64_t(uint32_t(s.index)) * 0x100000001B3ull ^ (uint64_t(uint32_t(s.variant)) << 40)};
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    using Drawer = void (*)(const Frame&);
    static const std::pair<const char*, Drawer> kStyles[] = {
        {"hull", Hull},         {"enemy", Enemy},       {"boss", Boss},
        {"projectile", Projectile}, {"beam", Beam},     {"glow", Glow},
        {"burst", Burst},       {"ring", Ring},         {"debris", [](const Frame& g) { Rock(g, false); }},
        {"asteroid", [](const Frame& g) { Rock(g, true); }}, {"particle", Particle},
        {"star", [](const Frame& g) { StarTile(g, false); }}, {"backdrop", Backdrop},
        {"shield", Shield},     {"pickup", Pickup},     {"icon", Icon},
        {"panel", Panel},       {"bar", Bar},           {"button", Button},
        {"cursor", Cursor},     {"logo", Logo},         {"wordmark", Wordmark}};
    Drawer draw = Block;
    for (const auto& [name, drawer] : kStyles)
        if (s.style == name) draw = drawer;
    draw(f);
    cairo_restore(cr);
}

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// A PNG of a cairo image surface's pixels (premultiplied, native ARGB words)
// as straight RGBA. The pages are large and mostly runs of clear pixels: a
// fast compression level keeps the generation quick at little cost in size.
// Converts premultiplied ARGB words to straight RGBA bytes (the hot loop of
// the encoding: its bounds are the row's, so it goes unchecked).
__attribute__((no_sanitize("address", "undefined"))) void Unpremultiply(const uint32_t* in, uint8_t* out, int32_t w)
{
    for (int32_t x = 0; x < w; ++x, out += 4) {
        const uint32_t p = in[x];
        const uint32_t a = p >> 24;
        if (a == 0) {
            out[0] = out[1] = out[2] = out[3] = 0;
            continue;
        }
        out[0] = uint8_t((((p >> 16) & 0xFF) * 255 + a / 2) / a);
        out[1] = uint8_t((((p >> 8) & 0xFF) * 255 + a / 2) / a);
        out[2] = uint8_t(((p & 0xFF) * 255 + a / 2) / a);
        out[3] = uint8_t(a);
    }
}

std::vector<uint8_t> EncodePng(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    const int32_t w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int32_t stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> row(size_t(w) * 4);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, &AppendBytes, &NoFlush);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    for (int32_t y = 0; y < h; ++y) {
        Unpremultiply(reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride)), row.data(), w);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// One frame's place on a page.
struct Placement {
    size_t sprite;
    int32_t frame;
    int32_t x = 0, y = 0;
};

struct Page {
    int32_t width = 0, height = 0;
    int32_t group = 0;
    std::vector<Placement> frames;
};

constexpr int32_t kPadding = 2;  // transparent pixels between frames, against filtering bleed

// Shelf packing of one group's frames, tallest first, into pages.
void Pack(const Description& d, const std::vector<size_t>& sprites, int32_t group, std::vector<Page>& pages)
{
    std::vector<Placement> items;
    for (size_t s : sprites)
        for (int32_t k = 0; k < d.sprites[s].frames; ++k) items.push_back({s, k});
    std::stable_sort(items.begin(), items.end(), [&](const Placement& a, const Placement& b) {
        const SpriteDesc &sa = d.sprites[a.sprite], &sb = d.sprites[b.sprite];
        return sa.height != sb.height ? sa.height > sb.height : sa.width > sb.width;
    });
    const int32_t limit = kTexturePageSize;
    Page* open = nullptr;
    int32_t x = 0, y = 0, shelf = 0;
    for (Placement item : items) {
        const SpriteDesc& s = d.sprites[item.sprite];
        if (s.width > limit || s.height > limit) {
            Page own;
            own.width = s.width;
            own.height = s.height;
            own.group = group;
            own.frames.push_back(item);
            pages.push_back(std::move(own));
            open = nullptr;  // the open page moved; start a new one
            continue;
        }
        if (open && x + s.width > limit) {
            x = 0;
            y += shelf + kPadding;
            shelf = 0;
        }
        if (!open || y + s.height > limit) {
            pages.push_back(Page{0, 0, group, {}});
            open = &pages.back();
            x = y = shelf = 0;
        }
        item.x = x;
        item.y = y;
        open->frames.push_back(item);
        open->width = std::max(open->width, x + s.width);
        open->height = std::max(open->height, y + s.height);
        x += s.width + kPadding;
        shelf = std::max(shelf, s.height);
    }
}

// The drawn bits of one frame (alpha above 0) and their box.
struct FrameBits {
    std::vector<uint8_t> solid;  // width * height, 0 or 1; kept for precise sprites only
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
};

// Marks one row's drawn pixels and widens the frame's box by them (a hot
// loop over the row's own bounds: unchecked).
__attribute__((no_sanitize("address", "undefined"))) void ScanRow(const uint32_t* row, int32_t w, int32_t y, uint8_t* solid,
                                                                  FrameBits& fb)
{
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < w; ++x) {
        if ((row[x] >> 24) == 0) continue;
        if (first < 0) first = x;
        last = x;
        if (solid) solid[x] = 1;
    }
    if (first < 0) return;
    fb.left = std::min(fb.left, first);
    fb.right = std::max(fb.right, last);
    fb.top = std::min(fb.top, y);
    fb.bottom = std::max(fb.bottom, y);
}

void DrawPage(const Description& d, const Page& page, std::vector<uint8_t>& png, std::vector<std::vector<FrameBits>>& bits)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, page.width, page.height);
    cairo_t* cr = cairo_create(surface);
    for (const Placement& p : page.frames) {
        const SpriteDesc& s = d.sprites[p.sprite];
        cairo_save(cr);
        cairo_translate(cr, p.x, p.y);
        cairo_rectangle(cr, 0, 0, s.width, s.height);
        cairo_clip(cr);
        DrawOn(cr, s, p.frame);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int32_t stride = cairo_image_surface_get_stride(surface);
    for (const Placement& p : page.frames) {
        const SpriteDesc& s = d.sprites[p.sprite];
        FrameBits& fb = bits[p.sprite][size_t(p.frame)];
        const bool keep = SpriteHasPreciseMask(s);
        if (keep) fb.solid.assign(size_t(s.width) * size_t(s.height), 0);
        for (int32_t y = 0; y < s.height; ++y)
            ScanRow(reinterpret_cast<const uint32_t*>(data + size_t(p.y + y) * size_t(stride)) + p.x, s.width, y,
                    keep ? fb.solid.data() + size_t(y) * size_t(s.width) : nullptr, fb);
    }
    png = EncodePng(surface);
    cairo_surface_destroy(surface);
}

}  // namespace

uint32_t SpriteColour(const SpriteDesc& s)
{
    if (s.colour) return *s.colour;
    // Spread the hues by the golden ratio so that neighbours differ.
    const Rgb c = FromHsv(0.61803398875 * double(s.index), 0.6, 0.95);
    auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

void DrawSpriteFrame(const SpriteDesc& sprite, int32_t frame, uint8_t* pixels, int32_t stride)
{
    for (int32_t y = 0; y < sprite.height; ++y) std::memset(pixels + size_t(y) * size_t(stride), 0, size_t(sprite.width) * 4);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, sprite.width, sprite.height, stride);
    cairo_t* cr = cairo_create(surface);
    DrawOn(cr, sprite, frame);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

GeneratedArt GenerateArt(const Description& d)
{
    GeneratedArt art;
    TextureChunks& textures = art.textures;
    // The page the runner falls back on for a texture it cannot load.
    textures.pages.push_back({0, 0, 1, 1, 0, RawImage(1, 1, {0xFFFFFFFFu})});
    TextureEntryDescription white;
    white.width = white.height = white.croppedWidth = white.croppedHeight = white.frameWidth = white.frameHeight = 1;
    textures.entries.push_back(white);
    textures.embedded.push_back({"fallbacktexture", 0});

    // Each group's sprites, in index order; a description without groups
    // packs everything as one.
    const size_t groupCount = std::max<size_t>(1, d.textureGroups.size());
    std::vector<std::vector<size_t>> members(groupCount);
    std::vector<size_t> order(d.sprites.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return d.sprites[a].index < d.sprites[b].index; });
    for (size_t i : order) {
        size_t g = 0;
        for (const TextureGroupDesc& tg : d.textureGroups)
            if (tg.name == d.sprites[i].textureGroup) g = size_t(tg.index);
        members[g].push_back(i);
    }
    std::vector<Page> pages;
    for (size_t g = 0; g < groupCount; ++g) Pack(d, members[g], int32_t(g), pages);

    // Pages draw independently: a few at a time.
    std::vector<std::vector<uint8_t>> png(pages.size());
    std::vector<std::vector<FrameBits>> bits(d.sprites.size());
    for (size_t i = 0; i < d.sprites.size(); ++i) bits[i].resize(size_t(d.sprites[i].frames));
    ForEachOnThreads(pages.size(), [&](size_t p) { DrawPage(d, pages[p], png[p], bits); });

    art.sprites.resize(d.sprites.size());
    if (!d.textureGroups.empty()) {
        textures.groups.resize(d.textureGroups.size());
        for (const TextureGroupDesc& g : d.textureGroups) textures.groups[size_t(g.index)].name = g.name;
        auto home = std::find_if(textures.groups.begin(), textures.groups.end(), [](const auto& g) { return g.name == "Default"; });
        if (home == textures.groups.end()) home = textures.groups.begin();
        home->pages.push_back(0);
        for (size_t g = 0; g < groupCount; ++g)
            for (size_t s : members[g]) textures.groups[g].sprites.push_back(uint32_t(d.sprites[s].index));
    }
    for (size_t p = 0; p < pages.size(); ++p) {
        const uint32_t pageIndex = uint32_t(textures.pages.size());
        textures.pages.push_back({0, 0, uint32_t(pages[p].width), uint32_t(pages[p].height), 0, std::move(png[p])});
        if (!textures.groups.empty()) textures.groups[size_t(pages[p].group)].pages.push_back(pageIndex);
        for (const Placement& f : pages[p].frames) {
            const SpriteDesc& s = d.sprites[f.sprite];
            TextureEntryDescription e;
            e.x = int16_t(f.x);
            e.y = int16_t(f.y);
            e.width = e.croppedWidth = e.frameWidth = int16_t(s.width);
            e.height = e.croppedHeight = e.frameHeight = int16_t(s.height);
            e.page = int16_t(pageIndex);
            SpriteArt& a = art.sprites[f.sprite];
            a.frames.resize(size_t(s.frames), 0);
            a.frames[size_t(f.frame)] = int32_t(textures.entries.size());
            textures.entries.push_back(e);
        }
    }

    for (size_t i = 0; i < d.sprites.size(); ++i) {
        const SpriteDesc& s = d.sprites[i];
        SpriteArt& a = art.sprites[i];
        a.precise = SpriteHasPreciseMask(s);
        int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
        for (const FrameBits& fb : bits[i]) {
            left = std::min(left, fb.left);
            top = std::min(top, fb.top);
            right = std::max(right, fb.right);
            bottom = std::max(bottom, fb.bottom);
        }
        if (right < 0) {  // nothing drawn: the whole image
            left = top = 0;
            right = s.width - 1;
            bottom = s.height - 1;
        }
        a.bboxLeft = left;
        a.bboxTop = top;
        a.bboxRight = right;
        a.bboxBottom = bottom;
        if (!a.precise) continue;
        for (const FrameBits& fb : bits[i])
            a.masks.push_back(PackMask(right - left + 1, bottom - top + 1, [&](int32_t x, int32_t y) {
                return fb.solid[size_t(y + top) * size_t(s.width) + size_t(x + left)] != 0;
            }));
    }
    return art;
}

std::vector<uint8_t> MakeContactSheet(const Description& d)
{
    const int32_t slots = std::max(1, SlotCount(d.sprites));
    const int32_t rows = (slots + kContactColumns - 1) / kContactColumns;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kContactColumns * kContactCellWidth, rows * kContactCellHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.09, 0.09, 0.1);
    cairo_paint(cr);
    std::vector<const SpriteDesc*> at(size_t(slots), nullptr);
    for (const SpriteDesc& s : d.sprites) at[size_t(s.index)] = &s;
    const double side = kContactImageSize;
    for (int32_t i = 0; i < slots; ++i) {
        const double x = (i % kContactColumns) * kContactCellWidth + 4, y = (i / kContactColumns) * kContactCellHeight + 4;
        cairo_set_source_rgb(cr, 0.16, 0.16, 0.18);
        cairo_rectangle(cr, x, y, side, side);
        cairo_fill(cr);
        if (const SpriteDesc* s = at[size_t(i)]) {
            const double scale = std::min({side / s->width, side / s->height, 4.0});
            cairo_save(cr);
            cairo_translate(cr, x + (side - s->width * scale) / 2, y + (side - s->height * scale) / 2);
            cairo_scale(cr, scale, scale);
            cairo_rectangle(cr, 0, 0, s->width, s->height);
            cairo_clip(cr);
            DrawOn(cr, *s, 0);
            cairo_restore(cr);
        } else {
            cairo_set_source_rgb(cr, 0.55, 0.15, 0.15);
            cairo_set_line_width(cr, 2);
            cairo_move_to(cr, x + 8, y + 8);
            cairo_line_to(cr, x + side - 8, y + side - 8);
            cairo_move_to(cr, x + side - 8, y + 8);
            cairo_line_to(cr, x + 8, y + side - 8);
            cairo_stroke(cr);
        }
        cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
        const std::string number = std::to_string(i);
        TextAt(cr, number, x + (side - (6.0 * double(number.size()) - 1) * 2) / 2, y + side + 2, 2);
    }
    cairo_destroy(cr);
    std::vector<uint8_t> png = EncodePng(surface);
    cairo_surface_destroy(surface);
    return png;
}

}  // namespace gamedata
