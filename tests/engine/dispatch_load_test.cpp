// Format dispatch: Load/Save/Decode/Encode and their variants, messages, detection,
// the extension lookup, and what a failure leaves behind.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "dispatch_support.h"
#include "formats/Codec.h"

namespace zelvo {
namespace {

using namespace zelvo::test;
using gallivo::test::freshDir;

// GetTypeIdFromName is expected to match case-insensitively, to give 4-letter names the same id as
// their 3-letter forms, to accept a leading dot, and to return 0 for anything it does not know.
TEST(Dispatch, ExtensionLookupUsesThreeCharactersIgnoringCase) {
  struct Case {
    const char16_t* ext;
    uint32_t type;
  };
  // Each row pairs a name with the id it must map to. "jp" is too short and yields 0. "jbg" also
  // yields 0 even though ZV_TYPE_JBG exists. "CR2", "3fr" and "orf" all share id 19.
  const Case cases[] = {
      {u"bmp", 1},  {u"JPEG", 3}, {u"jfif", 3}, {u"Jpg", 3},  {u"gif", 2},  {u"png", 4},
      {u"cur", 5},  {u"tiff", 6}, {u"tga", 7},  {u"pcx", 8},  {u"wbmp", 9}, {u"emf", 10},
      {u"j2k", 11}, {u"j2c", 12}, {u"pgx", 13}, {u"ppm", 14}, {u"ras", 15}, {u"jng", 17},
      {u"ska", 18}, {u"CR2", 19}, {u"3fr", 19}, {u"orf", 19}, {u"pdd", 20}, {u"ljy", 21},
      {u".png", 4}, {u"jp", 0},   {u"", 0},     {u"xyz", 0},  {u"jbg", 0},
  };
  ImagePtr img = Image::make();
  // The failure message shows the name in UTF-8, so a failing row can be found in the table.
  for (const Case& c : cases)
    EXPECT_EQ(img->ops->GetTypeIdFromName(img.get(), c.ext), c.type)
        << zlv::toUtf8(c.ext);
  // A null name is answered with 0, the same as an unknown name, rather than failing.
  EXPECT_EQ(img->ops->GetTypeIdFromName(img.get(), nullptr), 0u);
  // 22 types are counted, one more than the highest id in the table, which is 21.
  EXPECT_EQ(img->ops->GetNumTypes(img.get()), 22u);
}

TEST(Dispatch, NullStreamsEmptyImagesAndUnknownTypesGiveTheirMessages) {
  ImagePtr img = Image::make();
  // A null stream is refused before any format work, with the same message for Decode and
  // DecodeFile.
  EXPECT_FALSE(img->ops->Decode(img.get(), nullptr, 0));
  EXPECT_STREQ(img->lastError(), "null file handler");
  EXPECT_FALSE(img->ops->DecodeFile(img.get(), nullptr, 3));
  EXPECT_STREQ(img->lastError(), "null file handler");

  // createStreamByName returns a real stream, so the encode calls below get past the stream check
  // and fail on the image or the format.
  StreamPtr counter(createStreamByName(u"dummy"));
  // The image from Image::make has no pixels, so Encode reports it even though the stream is
  // valid.
  EXPECT_FALSE(img->ops->Encode(img.get(), counter.get(), ZV_TYPE_JPG));
  EXPECT_STREQ(img->lastError(), "null image!!!");

  ImagePtr pic = gradient(8, 8);
  EXPECT_FALSE(pic->ops->Encode(pic.get(), nullptr, ZV_TYPE_JPG));
  EXPECT_STREQ(pic->lastError(), "null file handler");

  struct Case {
    uint32_t type;
    const char* message;
  };
  // WMF and RAW have their own refusal messages. JBG and LJY have ids but no encoder, so they
  // share the generic message with UNKNOWN and with 99, which is beyond every id.
  const Case encodeCases[] = {
      {ZV_TYPE_WMF, "Save WMF not supported"}, {ZV_TYPE_RAW, "Save RAW not supported"},
      {ZV_TYPE_JBG, "Encode: Unknown format"}, {ZV_TYPE_LJY, "Encode: Unknown format"},
      {ZV_TYPE_UNKNOWN, "Encode: Unknown format"}, {99, "Encode: Unknown format"},
  };
  for (const Case& c : encodeCases) {
    EXPECT_FALSE(zelvo::encode(*pic, counter.get(), c.type)) << c.type;
    EXPECT_STREQ(pic->lastError(), c.message) << c.type;
  }
  // PSD is refused too; only the result is checked here, not the message.
  EXPECT_FALSE(zelvo::encode(*pic, counter.get(), ZV_TYPE_PSD));  // read only

  const Bytes jpeg = encodeToBytes(*pic, ZV_TYPE_JPG);
  // 22 is the first id past the table, and 0xFFFFFFFF is the largest value. With any of these
  // types the decode fails with the same message even though the bytes are a valid JPEG, so an
  // unknown type is not retried through detection.
  for (uint32_t type : {uint32_t(ZV_TYPE_JBG), uint32_t(ZV_TYPE_LJY), 22u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(zelvo::decodeMemory(*img, jpeg.data(), uint32_t(jpeg.size()), type)) << type;
    EXPECT_STREQ(img->lastError(), "Decode: Unknown or wrong format") << type;
  }
}

TEST(Dispatch, SaveRefusalKeepsAnExistingFile) {
  auto dir = freshDir("save-refused");
  const auto file = dir / "keep.raw";
  writeFile(file, Bytes{'o', 'l', 'd'});
  ImagePtr pic = gradient(8, 8);
  // RAW is refused before the target is touched, so the old three bytes must still be there
  // afterwards.
  EXPECT_FALSE(zelvo::save(*pic, u16(file).c_str(), ZV_TYPE_RAW));
  EXPECT_STREQ(pic->lastError(), "Save RAW not supported");
  EXPECT_EQ(readFile(file), (Bytes{'o', 'l', 'd'}));
  // An image without pixels neither.
  ImagePtr empty = Image::make();
  // Saving an image without pixels must also leave the existing file byte for byte.
  EXPECT_FALSE(zelvo::save(*empty, u16(file).c_str(), ZV_TYPE_JPG));
  EXPECT_EQ(readFile(file), (Bytes{'o', 'l', 'd'}));
  // No stray temporary files are left in the folder.
  size_t entries = 0;
  // Counting directory entries proves no temporary file from the refused saves remains: keep.raw
  // is the only entry.
  for (const auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++entries;
  EXPECT_EQ(entries, 1u);
  // A folder that does not exist: false, nothing created.
  EXPECT_FALSE(zelvo::save(*pic, u16(dir / "no" / "x.jpg").c_str(), ZV_TYPE_JPG));
}

TEST(Dispatch, SaveReplacesAFileAndKeepsItsMode) {
  auto dir = freshDir("save-replace");
  const auto file = dir / "p.jpg";
  writeFile(file, Bytes(100, 'x'));
  // Mode 0640 is set first so the save below can be checked for keeping it instead of applying a
  // default mode.
  std::filesystem::permissions(file, std::filesystem::perms(0640));
  ImagePtr pic = gradient(16, 16);
  ASSERT_TRUE(zelvo::save(*pic, u16(file).c_str(), ZV_TYPE_JPG));
  const Bytes saved = readFile(file);
  ASSERT_GT(saved.size(), 2u);
  // The first two bytes are the JPEG start marker, showing the 100 'x' bytes were replaced by
  // fresh JPEG data.
  EXPECT_EQ(saved[0], 0xFF);
  EXPECT_EQ(saved[1], 0xD8);
  // The replaced file keeps the mode it had before the save.
  EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0640));
}

TEST(Dispatch, LoadFailuresLeaveThePictureAndOpenFailuresTheMessage) {
  auto dir = freshDir("load-fail");
  ImagePtr pic = gradient(8, 6);
  // Setting a known message first shows that a file which cannot be opened leaves lastError
  // unchanged.
  pic->setLastError("earlier");
  EXPECT_FALSE(zelvo::load(*pic, u16(dir / "missing.jpg").c_str(), ZV_TYPE_JPG));
  EXPECT_STREQ(pic->lastError(), "earlier");
  EXPECT_FALSE(zelvo::load(*pic, nullptr, 0));
  // Both a null path and an empty path fail; only the result is checked.
  EXPECT_FALSE(zelvo::load(*pic, u"", 0));

  // 300 identical bytes match no format, so detection with type 0 fails.
  writeFile(dir / "junk.bin", Bytes(300, 0x5A));
  EXPECT_FALSE(zelvo::load(*pic, u16(dir / "junk.bin").c_str(), 0));
  EXPECT_STREQ(pic->lastError(), "Decode: Unknown or wrong format");
  // After the failed decode, the 8x6 picture that was loaded before is still valid and unchanged.
  EXPECT_TRUE(pic->valid());
  EXPECT_EQ(pic->width(), 8);
  EXPECT_EQ(pic->height(), 6);

  // With a type given, the failed first attempt's message is what the caller sees.
  EXPECT_FALSE(zelvo::load(*pic, u16(dir / "junk.bin").c_str(), ZV_TYPE_JPG));
  // With ZV_TYPE_JPG given, the JPEG decoder's own non-empty message survives the fallback
  // detection and replaces the generic one.
  EXPECT_STRNE(pic->lastError(), "Decode: Unknown or wrong format");
  EXPECT_STRNE(pic->lastError(), "");
  // A folder opens but reads nothing.
  EXPECT_FALSE(zelvo::load(*pic, u16(dir).c_str(), 0));
  // Loading a folder fails, and the existing picture stays valid.
  EXPECT_TRUE(pic->valid());
}

// Only regular files are pictures: a pipe would block the open for ever, a device would
// feed bytes without end. Each fails at once with the same message, picture untouched.
TEST(Dispatch, LoadOfAnythingButARegularFileFailsAtOnce) {
  auto dir = freshDir("load-special");
  // mkfifo creates a named pipe. Opening it for reading would wait for a writer, so the
  // regular-file check must run before any open.
  ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0644), 0);
  // The symlink is followed, so a link to the pipe is refused just like the pipe itself.
  std::filesystem::create_symlink(dir / "pipe.jpg", dir / "link-to-pipe.jpg");
  std::filesystem::create_directory(dir / "folder.jpg");
  struct Case {
    std::filesystem::path path;
    uint32_t type;
  };
  const Case cases[] = {{dir / "pipe.jpg", 0}, {dir / "pipe.jpg", ZV_TYPE_JPG}, {dir / "link-to-pipe.jpg", 0},
                        {"/dev/zero", 0},      {"/dev/zero", ZV_TYPE_BMP},      {dir / "folder.jpg", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string() + " type " + std::to_string(c.type));
    // The full load and the header-only loadInfo must refuse in the same way.
    for (bool headerOnly : {false, true}) {
      ImagePtr pic = gradient(8, 6);
      EXPECT_FALSE(headerOnly ? zelvo::loadInfo(*pic, u16(c.path).c_str(), c.type)
                              : zelvo::load(*pic, u16(c.path).c_str(), c.type));
      EXPECT_STREQ(pic->lastError(), "not a regular file");
      // The width is still 8, showing the gradient picture was not replaced.
      EXPECT_EQ(pic->width(), 8);
    }
  }
}

TEST(Dispatch, WrongTypeFallsBackToDetectionKeepingTheFirstMessage) {
  const Codec* png = codecFor(ZV_TYPE_PNG);
  // The test is skipped, not failed, when the PNG codec lacks either an encoder or a decoder.
  if (!png || !png->encode || !png->decode) GTEST_SKIP() << "PNG codec not built";
  auto dir = freshDir("load-retry");
  ImagePtr pic = gradient(10, 7);
  const auto file = dir / "actually-png.jpg";
  // The bytes are PNG but the file name says .jpg, so a load that trusts the given type fails
  // first.
  ASSERT_TRUE(zelvo::save(*pic, u16(file).c_str(), ZV_TYPE_PNG)) << pic->lastError();

  ImagePtr img = Image::make();
  // Loading with the wrong type ZV_TYPE_JPG still succeeds, because the load falls back to
  // detection after the JPEG decoder fails.
  ASSERT_TRUE(zelvo::load(*img, u16(file).c_str(), ZV_TYPE_JPG));
  // The recorded type is the detected PNG, not the JPEG type the caller asked for.
  EXPECT_EQ(img->info.type, uint32_t(ZV_TYPE_PNG));
  EXPECT_EQ(img->width(), 10);
  ImagePtr jpegOnly = Image::make();
  Bytes bytes = readFile(file);
  // decodeMemory with ZV_TYPE_JPG does not fall back. It produces just the JPEG decoder's message,
  // which the retried load must have kept.
  EXPECT_FALSE(zelvo::decodeMemory(*jpegOnly, bytes.data(), uint32_t(bytes.size()), ZV_TYPE_JPG));
  EXPECT_STREQ(img->lastError(), jpegOnly->lastError());
  EXPECT_STRNE(img->lastError(), "");
}

TEST(Dispatch, DetectionSeeksBackForEachDecoder) {
  // The picture starts in the middle of the stream: every attempt must restart there.
  ImagePtr pic = gradient(12, 9);
  const Bytes jpeg = encodeToBytes(*pic, ZV_TYPE_JPG);
  // Five bytes of 0xEE come before the JPEG, so a decoder that rewinds to offset 0 would see
  // garbage.
  Bytes padded(5 + jpeg.size(), 0xEE);
  std::copy(jpeg.begin(), jpeg.end(), padded.begin() + 5);
  StreamPtr s = makeMemoryReader(padded.data(), padded.size());
  s->ops->Seek(s.get(), 5, SEEK_SET);
  ImagePtr img = Image::make();
  // Type 0 runs detection from the current position, offset 5. Each decoder that fails must seek
  // back there before the next one tries.
  ASSERT_TRUE(zelvo::decode(*img, s.get(), 0)) << img->lastError();
  EXPECT_EQ(img->info.type, uint32_t(ZV_TYPE_JPG));
  EXPECT_EQ(img->width(), 12);
}

TEST(Dispatch, DecodeCarriesTheCallersSettingsAndReplacesFrames) {
  ImagePtr pic = gradient(40, 40);
  const Bytes jpeg = encodeToBytes(*pic, ZV_TYPE_JPG);
  ImagePtr img = Image::make();
  // Three frames are created beforehand, to check that a decode discards them.
  ASSERT_TRUE(img->createFrames(3, 10));
  img->info.jpegQuality = 33;
  // With a 20x20 hint on a 40x40 JPEG, the decoded width must come out as 20.
  ASSERT_TRUE(img->setDecodeSizeHint(20, 20));
  ASSERT_TRUE(zelvo::decodeMemory(*img, jpeg.data(), uint32_t(jpeg.size()), ZV_TYPE_JPG));
  EXPECT_EQ(img->width(), 20);  // the hint reached the decoder
  // The quality set before decoding, 33, is kept and is not overwritten by the decoder.
  EXPECT_EQ(img->info.jpegQuality, 33.0f);
  EXPECT_TRUE(img->frames.empty());  // frames of the old picture are gone
  EXPECT_EQ(img->info.type, uint32_t(ZV_TYPE_JPG));
}

TEST(Dispatch, EncodeMemoryHandsOverABufferFreedBySlot9) {
  ImagePtr pic = gradient(16, 16);
  uint8_t dummy = 0;
  uint8_t* buffer = &dummy;
  int32_t size = 0;
  // EncodeMemory requires *buffer to be null on entry; a caller-owned pointer is rejected with its
  // own message.
  EXPECT_FALSE(pic->ops->EncodeMemory(pic.get(), &buffer, &size, ZV_TYPE_JPG));
  EXPECT_STREQ(pic->lastError(), "the buffer must be empty");
  buffer = nullptr;
  ASSERT_TRUE(pic->ops->EncodeMemory(pic.get(), &buffer, &size, ZV_TYPE_JPG));
  ASSERT_NE(buffer, nullptr);
  ImagePtr back = Image::make();
  // The returned buffer decodes back with detection to the same 16-pixel width, so size covers the
  // whole encoded picture.
  EXPECT_TRUE(zelvo::decodeMemory(*back, buffer, uint32_t(size), 0));
  EXPECT_EQ(back->width(), 16);
  // The buffer is released through the image's Free slot.
  pic->ops->Free(pic.get(), buffer);
  uint8_t* none = nullptr;
  // After a refused format, the out-pointer stays null, so the caller has nothing to free.
  EXPECT_FALSE(pic->ops->EncodeMemory(pic.get(), &none, &size, ZV_TYPE_RAW));
  EXPECT_EQ(none, nullptr);
}

TEST(Dispatch, CheckFormatAnswersWithoutTouchingThePicture) {
  ImagePtr pic = gradient(16, 16);
  const Bytes jpeg = encodeToBytes(*pic, ZV_TYPE_JPG);
  ImagePtr img = gradient(5, 5);
  // A null buffer is rejected with a message, even with a non-zero size.
  EXPECT_FALSE(img->ops->CheckFormatMemory(img.get(), nullptr, 10, ZV_TYPE_JPG));
  EXPECT_STREQ(img->lastError(), "invalid or empty buffer");
  EXPECT_FALSE(img->ops->CheckFormatMemory(img.get(), jpeg.data(), 0, ZV_TYPE_JPG));
  EXPECT_TRUE(img->ops->CheckFormatMemory(img.get(), jpeg.data(), uint32_t(jpeg.size()), ZV_TYPE_JPG));
  // The check answers for the type given: valid JPEG bytes do not pass as PNG.
  EXPECT_FALSE(img->ops->CheckFormatMemory(img.get(), jpeg.data(), uint32_t(jpeg.size()), ZV_TYPE_PNG));
  EXPECT_FALSE(img->ops->CheckFormat(img.get(), nullptr, ZV_TYPE_JPG));
  // None of the checks above changed the 5x5 picture or its escape field.
  EXPECT_TRUE(img->valid());
  EXPECT_EQ(img->width(), 5);
  EXPECT_EQ(img->info.escape, 0);
}

TEST(Dispatch, ResourcesMultiPageAndProgressSlots) {
  ImagePtr img = Image::make();
  // A null resource with size 0 fails with a fixed message.
  EXPECT_FALSE(img->ops->LoadResource(img.get(), nullptr, 0, 0, nullptr));
  EXPECT_STREQ(img->lastError(), "Unable to load resource!");
  ImagePtr pic = gradient(16, 16);
  const Bytes jpeg = encodeToBytes(*pic, ZV_TYPE_JPG);
  // JPEG bytes with type 0 load through detection, as a normal in-memory decode would.
  EXPECT_TRUE(img->ops->LoadResource(img.get(), jpeg.data(), uint32_t(jpeg.size()), 0, nullptr));
  EXPECT_EQ(img->width(), 16);

  StreamPtr counter(createStreamByName(u"dummy"));
  ZvImage* list[2] = {pic.get(), pic.get()};
  // JPG has no multi-page encoder, so the format is refused even though the stream and the list
  // are valid.
  EXPECT_FALSE(img->ops->EncodeFrames(img.get(), counter.get(), list, 2, ZV_TYPE_JPG));
  EXPECT_STREQ(img->lastError(), "Multipage Encode, Unsupported operation for this format");
  // GIF passes the format check, so the null stream is what gets reported.
  EXPECT_FALSE(img->ops->EncodeFrames(img.get(), nullptr, list, 2, ZV_TYPE_GIF));
  EXPECT_STREQ(img->lastError(), "null file handler");
  // A null frame list also fails; its message is not checked.
  EXPECT_FALSE(img->ops->EncodeFrames(img.get(), counter.get(), nullptr, 2, ZV_TYPE_GIF));

  int user = 0;
  auto cb = [](void*, int32_t) -> int32_t { return 1; };
  // The callback and its user pointer are only stored on the image; they are read back from its
  // fields.
  img->ops->SetProgressCallback(img.get(), cb, &user);
  EXPECT_EQ(img->progressCallback, cb);
  EXPECT_EQ(img->progressUser, &user);
}

TEST(Dispatch, LoadInfoReadsTheHeaderOnly) {
  auto dir = freshDir("load-info");
  ImagePtr pic = gradient(33, 21);
  ASSERT_TRUE(zelvo::save(*pic, u16(dir / "a.jpg").c_str(), ZV_TYPE_JPG));
  ImagePtr img = Image::make();
  // LoadInfo with type 0 detects the format from the file and reads only the header.
  ASSERT_TRUE(img->ops->LoadInfo(img.get(), u16(dir / "a.jpg").c_str(), 0));
  // The image is not valid because no pixels were decoded, yet the width, height and type below
  // are filled.
  EXPECT_FALSE(img->valid());
  EXPECT_EQ(img->width(), 33);
  EXPECT_EQ(img->height(), 21);
  EXPECT_EQ(img->info.type, uint32_t(ZV_TYPE_JPG));
  // escape is -1 after a header-only load, while a full picture left untouched (as in the
  // check-format test) keeps 0.
  EXPECT_EQ(img->info.escape, -1);
}

}  // namespace
}  // namespace zelvo
