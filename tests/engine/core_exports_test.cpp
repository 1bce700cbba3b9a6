// The library as the program sees it: loaded by file name, the eighteen exports bound
// by name, objects driven through their tables. PIL judges the bitmap stream of export o.
#include <dlfcn.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "TestEnv.h"
#include "TestFiles.h"
#include "core_support.h"

using namespace coretest;
namespace fs = std::filesystem;

namespace {

struct Engine {
  void* lib = nullptr;
  ZvExportA a = nullptr;
  ZvExportRelease b = nullptr, f = nullptr, h = nullptr, n = nullptr;
  ZvExportC c = nullptr;
  ZvExportD d = nullptr;
  ZvExportE e = nullptr;
  ZvExportG g = nullptr;
  ZvExportI i = nullptr;
  ZvExportJ j = nullptr;
  ZvExportK k = nullptr;
  ZvExportL l = nullptr;
  ZvExportM m = nullptr;
  ZvExportO o = nullptr;
  ZvExportP p = nullptr;
  ZvExportQ q = nullptr;
  ZvExportR r = nullptr;

  // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps the library's symbols out of
  // the global scope, so only dlsym reaches them. If dlopen fails, every field stays null and
  // complete() reports false.
  Engine() {
    lib = dlopen((gallivo::test::buildDir() / "libzelvo.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    // decltype gives the field's own function-pointer type, so one lambda casts dlsym's void* for
    // every field. A missing name leaves that field null.
    auto bind = [&](auto& fn, const char* name) { fn = reinterpret_cast<std::decay_t<decltype(fn)>>(dlsym(lib, name)); };
    bind(a, "a"), bind(b, "b"), bind(c, "c"), bind(d, "d"), bind(e, "e"), bind(f, "f"), bind(g, "g");
    bind(h, "h"), bind(i, "i"), bind(j, "j"), bind(k, "k"), bind(l, "l"), bind(m, "m"), bind(n, "n");
    bind(o, "o"), bind(p, "p"), bind(q, "q"), bind(r, "r");
  }
  // True only when the library loaded and all eighteen names bound.
  bool complete() const {
    return lib && a && b && c && d && e && f && g && h && i && j && k && l && m && n && o && p && q && r;
  }
};

Engine& engine() {
  static Engine eng;  // never unloaded: the shared singletons live until exit
  return eng;
}

// Shorthand for the object's operation table.
const ZvImageOps& T(ZvImage* img) { return *img->ops; }

}  // namespace

TEST(CoreExports, LibraryExportsExactlyTheEighteenNames) {
  ASSERT_TRUE(gallivo::test::needTool("nm", "binutils"));
  std::string out;
  ASSERT_EQ(gallivo::test::run("nm -D --defined-only " + (gallivo::test::buildDir() / "libzelvo.so").string(), &out), 0);
  std::vector<std::string> names;
  std::istringstream lines(out);
  // Each nm line is address, kind and name. A line that does not give three fields is skipped.
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string addr, kind, name;
    if (fields >> addr >> kind >> name) names.push_back(name);
  }
  std::ifstream listFile(gallivo::test::sourceDir() / "engine/exports.txt");
  std::vector<std::string> expected;
  for (std::string name; listFile >> name;) expected.push_back(name);
  // Both lists are sorted, so the order of exports.txt does not matter, while an extra, missing or
  // repeated name still breaks the equality.
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected.size(), 18u);
  EXPECT_EQ(names, expected);
}

TEST(CoreExports, AllBindByName) { EXPECT_TRUE(engine().complete()) << dlerror(); }

TEST(CoreExports, ImageKindsByName) {
  Engine& E = engine();
  ASSERT_TRUE(E.complete());
  struct Case {
    const char16_t* name;
    bool made;
    uint32_t type;
  };
  // Names match exactly: lowercase "jpg" and "JPG " with a trailing space make nothing, while null
  // and the empty string make an image of type 0.
  const Case cases[] = {{nullptr, true, 0},   {u"", true, 0},     {u"JPG", true, 3}, {u"GIF", true, 2},
                        {u"RAW", true, 19},   {u"jpg", false, 0}, {u"PNG", false, 0}, {u"JPG ", false, 0}};
  for (const Case& c : cases) {
    ZvImage* img = E.a(c.name);
    EXPECT_EQ(img != nullptr, c.made);
    if (!img) continue;
    EXPECT_EQ(T(img).GetType(img), c.type);
    EXPECT_FALSE(T(img).IsValid(img));
    EXPECT_NE(T(img).Create(img, 10, 10, 24, c.type), nullptr);
    EXPECT_TRUE(T(img).IsValid(img));
    E.b(&img);
    EXPECT_EQ(img, nullptr);
    E.b(&img);  // twice through the same pointer: harmless
    E.f(nullptr);
  }
}

TEST(CoreExports, ReleaseWorksForEveryObjectKind) {
  Engine& E = engine();
  ASSERT_TRUE(E.complete());
  // objects and releasers are paired by index. Each kind goes to its own releaser, except that the
  // image from a and the object from m are each handed to two.
  void* objects[] = {E.a(nullptr), E.g(u"dummy"), E.g(u"memory"), E.g(u"stdio"), E.e(), E.m()};
  ZvExportRelease releasers[] = {E.b, E.h, E.n, E.f, E.b, E.n};
  for (size_t x = 0; x < std::size(objects); ++x) {
    ASSERT_NE(objects[x], nullptr) << x;
    // Each releaser takes the pointer's address and must clear it.
    releasers[x](&objects[x]);
    EXPECT_EQ(objects[x], nullptr);
  }
  // Stream kinds are matched exactly and in lowercase, so "Dummy", "file" and null give no stream.
  EXPECT_EQ(E.g(u"file"), nullptr);
  EXPECT_EQ(E.g(u"Dummy"), nullptr);
  EXPECT_EQ(E.g(nullptr), nullptr);
}

TEST(CoreExports, DummyStreamCountsAnEncodedPicture) {
  Engine& E = engine();
  ASSERT_TRUE(E.complete());
  ZvImage* img = E.a(nullptr);
  T(img).Create(img, 16, 8, 24, 0);
  ZvStream* s = E.g(u"dummy");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ops->Size(s), 0);
  // Each 16-pixel row is 48 bytes, already a multiple of 4, so no padding is added: 14 + 40 + 384
  // = 438 bytes.
  if (T(img).Encode(img, s, ZV_TYPE_BMP)) {
    // A 24-bit BMP: 14 + 40 header bytes and 8 rows of 48 bytes.
    EXPECT_EQ(s->ops->Size(s), 14 + 40 + 8 * 48);
  } else {
    ADD_FAILURE() << "BMP encoder unavailable: " << T(img).GetLastError(img);
  }
  E.h(&s);
  E.b(&img);
}

TEST(CoreExports, SingletonsAndVersion) {
  Engine& E = engine();
  ASSERT_TRUE(E.complete());
  ZvImage* shared = E.c();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(E.c(), shared);
  EXPECT_EQ(T(shared).GetType(shared), 0u);
  EXPECT_FALSE(T(shared).IsValid(shared));
  ZvFrameTemplate* fm = E.d();
  ASSERT_NE(fm, nullptr);
  EXPECT_EQ(E.d(), fm);
  EXPECT_EQ(E.l(), 6);
  // Released by mistake: the pointer is cleared, the singleton lives on.
  ZvImage* alias = shared;
  E.b(&alias);
  EXPECT_EQ(alias, nullptr);
  ZvFrameTemplate* fmAlias = fm;
  E.b(&fmAlias);
  EXPECT_EQ(fmAlias, nullptr);
  EXPECT_EQ(E.c(), shared);
  EXPECT_EQ(T(shared).GetType(shared), 0u);
  EXPECT_EQ(fm->ops->GetType(fm), E.d()->ops->GetType(E.d()));
}

TEST(CoreExports, OperationStatusTruncationRule) {
  Engine& E = engine();
  ASSERT_TRUE(E.complete());
  std::u16string longText(250, u'x');
  // Letters cycle A to Z, so each position is recognisable: index 199 holds 'A' + 199 % 26, which
  // is 'R'.
  for (size_t u = 0; u < longText.size(); ++u) longText[u] = char16_t(u'A' + u % 26);
  char16_t* buffer = E.i(longText.c_str());
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer[199], longText[199]) << "stored without a terminator";
  int32_t code = 0;
  EXPECT_EQ(E.j(&code, 42), 42);
  EXPECT_EQ(code, 42);
  // out is filled with '?' so that a missing terminator or padding would show.
  char16_t out[200];
  std::fill(std::begin(out), std::end(out), u'?');
  EXPECT_EQ(E.k(out), 42);
  // Reading gives back 199 units followed by a terminator in the 200-unit buffer.
  EXPECT_EQ(std::u16string(out), longText.substr(0, 199));
  // A short text is zero-padded.
  E.i(u"缩放处理");
  E.k(out);
  EXPECT_EQ(std::u16string(out), u"缩放处理");
  EXPECT_EQ(out[150], u'\0');
  // Null text and a null code pointer reset the state, so reading then gives code 0 and an empty
  // string.
  E.i(nullptr);
  E.j(nullptr, 0);
  EXPECT_EQ(E.k(out), 0);
  EXPECT_EQ(out[0], u'\0');
}

TEST(CoreExports, ZlibOneShotResultCodes) {
  Engine& E = engine();
  ASSERT_TRUE(E.complete());
  std::vector<uint8_t> data(5000);
  // (u * 7) % 13 repeats every 13 bytes, so the data packs to far below its 5,000 bytes.
  for (size_t u = 0; u < data.size(); ++u) data[u] = uint8_t((u * 7) % 13);
  std::vector<uint8_t> packed(6000);
  uint32_t packedLen = uint32_t(packed.size());
  // The expected results follow zlib's codes: 0 for success, -5 when the output has no room, -3
  // for broken input, -2 for a bad argument.
  ASSERT_EQ(E.p(packed.data(), &packedLen, data.data(), uint32_t(data.size()), 9), 0);
  EXPECT_LT(packedLen, data.size());
  uint32_t tiny = 8;
  EXPECT_EQ(E.p(packed.data(), &tiny, data.data(), uint32_t(data.size()), 9), -5);
  std::vector<uint8_t> back(data.size());
  uint32_t backLen = uint32_t(back.size());
  ASSERT_EQ(E.q(back.data(), &backLen, packed.data(), packedLen), 0);
  EXPECT_EQ(backLen, data.size());
  EXPECT_EQ(back, data);
  uint32_t small = 100;
  EXPECT_EQ(E.q(back.data(), &small, packed.data(), packedLen), -5);
  uint32_t room = uint32_t(back.size());
  // Half of the packed stream ends before its end marker, which must be reported as bad data.
  EXPECT_EQ(E.q(back.data(), &room, packed.data(), packedLen / 2), -3) << "data end early";
  std::vector<uint8_t> junk(64, 0xAB);
  room = uint32_t(back.size());
  EXPECT_EQ(E.q(back.data(), &room, junk.data(), uint32_t(junk.size())), -3);
  EXPECT_EQ(E.p(packed.data(), nullptr, data.data(), 10, 6), -2) << "null length refused";
}

TEST(CoreExports, BitmapStreamIsAFileOthersCanRead) {
  Engine& E = engine();
  ASSERT_TRUE(E.complete());
  const std::string py = pilPython();
  const bool pil = !py.empty();
  const fs::path dir = gallivo::test::freshDir("bmpstream");
  struct Case {
    uint32_t bpp;
    bool alpha;
    uint32_t infoSize;
  };
  // 40 is the BITMAPINFOHEADER size, and 124 the BITMAPV5HEADER size that the alpha case must use.
  for (const Case c : {Case{24, false, 40}, Case{8, false, 40}, Case{1, false, 40}, Case{24, true, 124}}) {
    SCOPED_TRACE(std::to_string(c.bpp) + (c.alpha ? " alpha" : ""));
    ZvImage* img = E.a(nullptr);
    // At 24 bits a 7-pixel row is 21 bytes, padded to 24 in the file.
    ASSERT_NE(T(img).Create(img, 7, 3, c.bpp, 0), nullptr);
    Image* im = Image::from(img);
    // The palette is set so that at 8 and 1 bits setPixelColor maps onto grey entries.
    if (c.bpp <= 8) im->setGrayPalette();
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 7; ++x) im->setPixelColor(x, y, rgb(uint8_t(x * 40), uint8_t(y * 100), 0), false);
    if (c.alpha) {
      im->allocAlpha();
      im->alphaRow(0)[0] = 17;
    }
    ZvComStream* s = E.o(img, 0);
    ASSERT_NE(s, nullptr);
    const uint64_t size = s->ops->Size(s);
    // Asking for 10 bytes more than Size forces a short read, which must still return every byte.
    std::vector<uint8_t> file(size + 10);
    uint32_t got = 0;
    EXPECT_EQ(s->ops->Read(s, file.data(), uint32_t(file.size()), &got), 1) << "short read is S_FALSE";
    ASSERT_EQ(got, size);
    file.resize(got);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    uint32_t infoSize, fileSize;
    // In the BMP file header the file size sits at offset 2, and the info header's size starts at
    // 14.
    std::memcpy(&fileSize, &file[2], 4);
    std::memcpy(&infoSize, &file[14], 4);
    EXPECT_EQ(fileSize, size);
    EXPECT_EQ(infoSize, c.infoSize);
    // Reading in pieces after a seek gives the same bytes.
    uint64_t pos = 0;
    // Origin 0 seeks from the start, and pos receives the new position.
    EXPECT_EQ(s->ops->Seek(s, 10, 0, &pos), 0);
    EXPECT_EQ(pos, 10u);
    std::vector<uint8_t> part(25);
    ASSERT_EQ(s->ops->Read(s, part.data(), 25, &got), 0);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), file.begin() + 10));
    // From position 35, origin 1 moves back by 100, before the start, and must fail.
    EXPECT_NE(s->ops->Seek(s, -100, 1, nullptr), 0);
    EXPECT_NE(s->ops->Write(s, part.data(), 1, &got), 0) << "read-only";
    // The stream starts with one reference, so AddRef gives 2 and Release gives 1 back.
    EXPECT_EQ(s->ops->AddRef(s), 2u);
    EXPECT_EQ(s->ops->Release(s), 1u);
    if (pil) {
      const fs::path path = dir / ("s" + std::to_string(c.bpp) + (c.alpha ? "a" : "") + ".bmp");
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
      // PIL reads it and sees the pixel at top-down (6, 2): stored row 0, x = 6.
      std::string out;
      ASSERT_EQ(gallivo::test::run(py + " -c \"from PIL import Image; im=Image.open('" + path.string() +
                                       "'); print(im.size, im.convert('RGBA').getpixel((6,2)), im.convert('RGBA').getpixel((0,2)))\"",
                                   &out), 0) << out;
      // The expected colour is read back from the engine, since the 8- and 1-bit palettes change
      // the written colours.
      const ZvRGBQuad px = im->pixelColor(6, 0, false);
      const std::string expect = "(7, 3) (" + std::to_string(px.red) + ", " + std::to_string(px.green) + ", " +
                                 std::to_string(px.blue) + ", 255) (0, 0, 0, " + (c.alpha ? "17" : "255") + ")";
      EXPECT_EQ(out.substr(0, out.find('\n')), expect);
    }
    // The last reference goes, so the count reaches 0.
    EXPECT_EQ(s->ops->Release(s), 0u);
    E.b(&img);
  }
  // Neither a null image nor one without pixels gives a stream.
  EXPECT_EQ(E.o(nullptr, 0), nullptr);
  ZvImage* empty = E.a(nullptr);
  EXPECT_EQ(E.o(empty, 0), nullptr);
  E.b(&empty);
}

TEST(CoreExports, BitmapStreamStopsAtTheHeaderWhenThePictureChanges) {
  Engine& E = engine();
  ASSERT_TRUE(E.complete());
  ZvImage* img = E.a(nullptr);
  T(img).Create(img, 40, 40, 24, 0);
  ZvComStream* s = E.o(img, 0);
  T(img).Create(img, 2, 2, 24, 0);  // the old rows are gone
  std::vector<uint8_t> buf(8000);
  uint32_t got = 0;
  s->ops->Read(s, buf.data(), uint32_t(buf.size()), &got);
  // 54 is 14 + 40: once the image shrinks, the stream gives only the headers it made for 40 x 40.
  EXPECT_EQ(got, 54u);
  s->ops->Release(s);
  E.b(&img);
}

TEST(CoreExports, TrackerPicksCursorsByHandle) {
  Engine& E = engine();
  ASSERT_TRUE(E.complete());
  auto* t = static_cast<ZvTracker*>(E.e());
  ASSERT_NE(t, nullptr);
  // Left and right come in swapped and must be reordered.
  t->ops->SetRect(t, {100, 50, 10, 10});  // normalised
  const ZvRect r = t->ops->GetRect(t);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 100);
  struct Case {
    ZvPoint p;
    int32_t hit, cursor;
  };
  // Handles 1 to 8 go clockwise from the top-left corner through the edge midpoints, 0 is the
  // inside and -1 is outside. Points a pixel off an edge, such as (99, 9) or (101, 50), still hit
  // the handle.
  const Case cases[] = {
      {{10, 10}, 1, ZV_CURSOR_SIZENWSE}, {{55, 11}, 2, ZV_CURSOR_SIZENS},  {{99, 9}, 3, ZV_CURSOR_SIZENESW},
      {{100, 30}, 4, ZV_CURSOR_SIZEWE},  {{101, 50}, 5, ZV_CURSOR_SIZENWSE}, {{55, 50}, 6, ZV_CURSOR_SIZENS},
      {{10, 50}, 7, ZV_CURSOR_SIZENESW}, {{9, 30}, 8, ZV_CURSOR_SIZEWE},    {{40, 30}, 0, ZV_CURSOR_SIZEALL},
      {{300, 300}, -1, ZV_CURSOR_ARROW},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t->ops->HitTest(t, c.p), c.hit) << c.p.x << "," << c.p.y;
    EXPECT_EQ(t->ops->CursorAt(t, c.p), c.cursor) << c.p.x << "," << c.p.y;
  }
  // Handle 0 moves the whole rectangle: left goes from 10 to 15 and top from 10 to 5.
  ASSERT_TRUE(t->ops->Track(t, 0, 5, -5));
  EXPECT_EQ(t->ops->GetRect(t).left, 15);
  EXPECT_EQ(t->ops->GetRect(t).top, 5);
  // The right edge, at 105 after the move, is pushed to -95, past left at 15. The test expects the
  // order to be restored.
  ASSERT_TRUE(t->ops->Track(t, 4, -200, 0));  // the right edge dragged past the left one
  EXPECT_LE(t->ops->GetRect(t).left, t->ops->GetRect(t).right);
  // There is no handle 9, so tracking fails.
  EXPECT_FALSE(t->ops->Track(t, 9, 1, 1));
  // Moves near INT32_MAX must clamp rather than overflow.
  EXPECT_TRUE(t->ops->Track(t, 0, INT32_MAX, INT32_MAX)) << "saturates instead of wrapping";
  E.b(&t);
}

TEST(CoreExports, PluginHostRegistersListsAndApplies) {
  Engine& E = engine();
  ASSERT_TRUE(E.complete());
  auto* host = static_cast<ZvPluginHost*>(E.m());
  ASSERT_NE(host, nullptr);
  int calls = 0;
  auto invert = [](void* user, ZvImage* img) {
    ++*static_cast<int*>(user);
    Image* im = Image::from(img);
    for (int32_t y = 0; y < im->height(); ++y)
      for (uint32_t x = 0; x < im->stride(); ++x) im->row(y)[x] = uint8_t(255 - im->row(y)[x]);
    return true;
  };
  EXPECT_TRUE(host->ops->Register(host, u"invert", invert, &calls));
  EXPECT_FALSE(host->ops->Register(host, u"invert", invert, &calls)) << "names are unique";
  EXPECT_FALSE(host->ops->Register(host, u"", invert, &calls));
  EXPECT_FALSE(host->ops->Register(host, u"none", nullptr, nullptr));
  // The captureless lambda converts to the plain callback type, with no user data.
  EXPECT_TRUE(host->ops->Register(host, u"noop", [](void*, ZvImage*) { return true; }, nullptr));
  EXPECT_EQ(host->ops->Count(host), 2);
  // Names keep registration order: index 1 is the second one registered.
  EXPECT_EQ(std::u16string(host->ops->NameAt(host, 1)), u"noop");
  EXPECT_EQ(host->ops->NameAt(host, 2), nullptr);
  ZvImage* img = E.a(nullptr);
  // An image without pixels is refused without running the plugin, which calls stays at 0 to
  // prove; it reaches 1 only after the next Apply.
  EXPECT_FALSE(host->ops->Apply(host, u"invert", img)) << "empty image";
  T(img).Create(img, 2, 2, 24, 0);
  T(img).FillColor(img, rgb(10, 20, 30), nullptr, false);
  EXPECT_TRUE(host->ops->Apply(host, u"invert", img));
  EXPECT_EQ(calls, 1);
  // Inverting (10, 20, 30) gives (245, 235, 225).
  EXPECT_TRUE(same(T(img).GetPixelColor(img, 1, 1, false), rgb(245, 235, 225)));
  EXPECT_FALSE(host->ops->Apply(host, u"missing", img));
  EXPECT_TRUE(host->ops->Unregister(host, u"invert"));
  EXPECT_FALSE(host->ops->Unregister(host, u"invert"));
  EXPECT_EQ(host->ops->Count(host), 1);
  E.b(&img);
  E.n(&host);
  EXPECT_EQ(host, nullptr);
}

namespace {

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Palette frames of distinct content, reduced by the engine as the showcase reduces them.
std::vector<ZvImage*> PaletteFrames(Engine& E, int count) {
  std::vector<ZvImage*> frames;
  for (int n = 0; n < count; ++n) {
    ZvImage* img = E.a(nullptr);
    T(img).Create(img, 40, 30, 24, 0);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        T(img).SetPixelColor(img, x, y,
                             ZvRGBQuad{uint8_t(x * 6 + n * 50), uint8_t(y * 8), uint8_t(n * 90), 0}, false);
    T(img).DecreaseBpp(img, 8, true, nullptr, 0);
    T(img).SetFrameDelay(img, uint32_t(20 + n));
    frames.push_back(img);
  }
  return frames;
}

// Sorted file names, so whole-folder comparisons are exact and any leftover file shows.
std::vector<std::string> FolderNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Export r writes frame by frame the bytes EncodeFrames writes at once, under the target's
// name only once finished.
TEST(CoreExports, GifWriterGivesTheBytesOfEncodeFrames) {
  Engine& E = engine();
  ASSERT_TRUE(E.complete());
  const fs::path dir = gallivo::test::freshDir("gif-writer");
  std::vector<ZvImage*> frames = PaletteFrames(E, 3);
  ZvImage* options = E.a(nullptr);
  T(options).SetLoops(options, 3);
  T(options).SetComment(options, "made frame by frame");
  struct Case {
    const char* name;
    ZvImage* options;
  };
  const Case cases[] = {{"defaults.gif", nullptr}, {"options.gif", options}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With options, the options image itself encodes, so its loops and comment reach both outputs
    // alike.
    ZvImage* whole = c.options ? options : E.a(nullptr);
    ZvStream* mem = E.g(u"memory");
    ASSERT_TRUE(T(whole).EncodeFrames(whole, mem, frames.data(), int32_t(frames.size()), ZV_TYPE_GIF));
    // The memory stream's bytes are read back as the expected file.
    std::string expected(size_t(mem->ops->Size(mem)), '\0');
    mem->ops->Seek(mem, 0, 0);
    mem->ops->Read(mem, expected.data(), 1, expected.size());
    E.h(&mem);
    // Only the freshly made image is released here; options is kept for the writer and released at
    // the end.
    if (!c.options) E.b(&whole);

    const fs::path target = dir / c.name;
    const std::u16string path = target.u16string();
    ZvGifWriter* w = E.r(path.c_str(), c.options);
    ASSERT_NE(w, nullptr);
    // A new writer reports an empty error.
    EXPECT_STREQ(w->ops->GetLastError(w), "");
    for (ZvImage* f : frames) EXPECT_TRUE(w->ops->AddFrame(w, f)) << w->ops->GetLastError(w);
    EXPECT_EQ(w->ops->GetFrameCount(w), 3);
    EXPECT_FALSE(fs::exists(target));  // not before it is finished
    EXPECT_TRUE(w->ops->Finish(w)) << w->ops->GetLastError(w);
    EXPECT_FALSE(w->ops->AddFrame(w, frames[0]));
    E.b(&w);
    EXPECT_EQ(w, nullptr);
    // The finished file must match the EncodeFrames bytes exactly.
    EXPECT_EQ(ReadAll(target), expected);
  }
  // Only the two finished files remain, with no other file beside them.
  EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"defaults.gif", "options.gif"}));
  E.b(&options);
  for (ZvImage*& f : frames) E.b(&f);
}

TEST(CoreExports, GifWriterNeverLeavesAHalfFile) {
  Engine& E = engine();
  ASSERT_TRUE(E.complete());
  const fs::path dir = gallivo::test::freshDir("gif-writer-half");
  std::vector<ZvImage*> frames = PaletteFrames(E, 2);
  const fs::path old = dir / "old.gif";
  // A placeholder that the failed writes must leave untouched.
  std::ofstream(old) << "the old file";
  ZvImage* trueColour = E.a(nullptr);
  T(trueColour).Create(trueColour, 8, 8, 24, 0);
  struct Case {
    const char* name;
    fs::path target;
    ZvImage* bad;     // handed in after the good frames; null: none
    bool finish;      // Finish is called
    const char* why;  // the writer's message
  };
  const Case cases[] = {
      {"released unfinished", old, nullptr, false, ""},
      {"true-colour frame", old, trueColour, false,
       "ZvImageGIF::Encode cannot create animated GIFs with a true color frame. Use DecreaseBpp before"},
      {"no such folder", dir / "none" / "x.gif", nullptr, true, "cannot create a file in the folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = c.target.u16string();
    ZvGifWriter* w = E.r(path.c_str(), nullptr);
    ASSERT_NE(w, nullptr);
    // Both good frames are added before the failure.
    for (ZvImage* f : frames) w->ops->AddFrame(w, f);
    if (c.bad) {
      EXPECT_FALSE(w->ops->AddFrame(w, c.bad));
    }
    if (c.finish) {
      EXPECT_FALSE(w->ops->Finish(w));
    }
    EXPECT_STREQ(w->ops->GetLastError(w), c.why);
    E.b(&w);
    // old.gif keeps its text even when it was the writer's target.
    EXPECT_EQ(ReadAll(old), "the old file");
    // No partial or temporary file is left behind.
    EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"old.gif"});
  }
  // A null or empty path gives no writer.
  EXPECT_EQ(E.r(nullptr, nullptr), nullptr);
  EXPECT_EQ(E.r(u"", nullptr), nullptr);
  // Finish without a frame: nothing written.
  const std::u16string empty = (dir / "empty.gif").u16string();
  ZvGifWriter* w = E.r(empty.c_str(), nullptr);
  // Finish with no frame added fails with the message below and creates no file.
  EXPECT_FALSE(w->ops->Finish(w));
  EXPECT_STREQ(w->ops->GetLastError(w), "multipage GIF, no images!");
  E.b(&w);
  EXPECT_EQ(FolderNames(dir), std::vector<std::string>{"old.gif"});
  E.b(&trueColour);
  for (ZvImage*& f : frames) E.b(&f);
}
