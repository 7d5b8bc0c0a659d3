// SPDX-License-Identifier: GPL-2.0-or-later
// The recorded-run file: its bytes, the writer as a run goes (and when it is cut off), every way
// a file from outside is refused, and the data set's fingerprint.
#include "machine/session_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "machine/session_file_fixture.h"
#include "scratch_dir.h"

namespace nib {
namespace {

namespace fs = std::filesystem;

// Every kind, deltas of zero and of many bits, values at their widths, times up to the limit.
Session sampleSession() {
  Session session;
  session.header = sampleHeader();
  // Times never go backwards, since the writer refuses that. The two events at 0 give a delta of
  // zero, and the quit comes 2^40 after the check. 255 is the largest exit code the format takes.
  session.events = {
      key(0, 0x1C),
      key(0, 0x9C),
      read(1, SessionRead::TimeOfDay, 0),
      read(1, SessionRead::FreeMemory, ~std::uint64_t{0}),
      check(16'667, 0xFFFFFFFFu),
      quit(16'667 + (std::uint64_t{1} << 40)),
      key(MaxSessionTime - 1, 0xE0),
      check(MaxSessionTime, 0),
      end(MaxSessionTime, 255, ~std::uint64_t{0}),
  };
  // Parsing sets this when it meets an End, so it has to be set here for the round trip to compare
  // equal.
  session.complete = true;
  return session;
}

// Takes the first argument by value, so the shared header bytes stay intact for the next case.
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Changes a copy as well. The position must lie inside the bytes, as nothing checks it.
Bytes withByte(Bytes bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

// With no events the encoding is the header alone. That is itself a valid run, empty and not
// complete, so cases can append event bytes to it.
Bytes headerBytes() {
  return encodeSession({sampleHeader(), {}, false});
}

// The message for `bytes`, or "accepted".
std::string refusal(const Bytes& bytes) {
  try {
    // The name only begins the messages; no file of that name is opened. An exception other than
    // SessionError passes through and fails the test.
    parseSession(bytes, "run.nib");
    return "accepted";
  } catch (const SessionError& e) {
    return e.what();
  }
}

// The bytes as docs/replay-format.md lays them out, written by hand.
TEST(SessionFileTest, TheBytesAreLaidOutAsDocumented) {
  Session session;
  session.header.program = "ab";
  session.header.numLock = true;
  session.header.audio = true;
  session.header.files = {{"A.B", true, 300, 0x0102030405060708u}};
  // Each event starts with a varint holding the time since the previous event times 8, plus the
  // kind. The key gives 5 * 8 + 0 = 0x28. The check gives 1000 * 8 + 3 = 8003, which in groups of
  // seven bits, low group first, is 0xC3 0x3E. The end comes at the same time as the check, so its
  // lead is just its kind, 4.
  session.events = {key(5, 0x1E), check(1005, 0xAABBCCDDu), end(1005, 3, 0x11)};
  session.complete = true;
  const Bytes expected = {
      'N',  'I',  'B',  '2',  'R',  'U',  'N',  0x1A,        // magic
      1,                                                     // format
      2,    'a',  'b',  0x05, 1,                             // program, flags, file count
      3,    'A',  '.',  'B',  1,    0xAC, 0x02,              // name, present, size 300
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,        // hash
      0x28, 0x1E,                                            // key after 5 us
      0xC3, 0x3E, 0xDD, 0xCC, 0xBB, 0xAA,                    // check after 1000 us
      0x04, 0x03, 0x11, 0,    0,    0,    0,    0,    0, 0,  // end, exit code 3, hash
  };
  EXPECT_EQ(encodeSession(session), expected);
  EXPECT_EQ(parseSession(expected, "run.nib"), session);
  // Pins the hash function itself: headers store its results, so a changed function would no
  // longer match the data files of runs already recorded.
  EXPECT_EQ(sessionHash(Bytes{'a', 'b', 'c'}), 0xE71FA2190541574Bu);
}

TEST_F(SessionWriterTest, ARunRoundTripsThroughTheBytesAndThroughAFile) {
  const Session session = sampleSession();
  const Bytes bytes = encodeSession(session);
  EXPECT_EQ(parseSession(bytes, "run.nib"), session);

  {
    // The inner block destroys the writer, and so closes the file, before it is read back.
    SessionWriter writer(path("run.nib"), session.header);
    for (const SessionEvent& event : session.events) writer.add(event);
  }
  // The writer going event by event must give the very bytes that encodeSession gives for the
  // whole run.
  EXPECT_EQ(contents(path("run.nib")), bytes);
  EXPECT_EQ(readSession(path("run.nib")), session);

  // Closed without its End, the run keeps its events past the last Check, and is not complete.
  Session cut = session;
  // Drops the End and the Check before it. The last Check left is the one at 16'667, so the quit
  // and the key after it reach the file only because the writer was closed in order.
  cut.events.resize(cut.events.size() - 2);
  cut.complete = false;
  {
    SessionWriter writer(path("cut.nib"), cut.header);
    for (const SessionEvent& event : cut.events) writer.add(event);
  }
  EXPECT_EQ(readSession(path("cut.nib")), cut);
  EXPECT_EQ(parseSession(headerBytes(), "run.nib"), (Session{sampleHeader(), {}, false}));
}

TEST_F(SessionWriterTest, FailuresNameTheFileAndWhy) {
  // The inner catch compares the text and throws again, so that EXPECT_THROW still sees the
  // exception and also fails when none comes.
  EXPECT_THROW(
      {
        try {
          SessionWriter writer(path("no/such/folder.nib"), sampleHeader());
        } catch (const SessionError& e) {
          EXPECT_STREQ(e.what(), (path("no/such/folder.nib") +
                                  ": cannot be created: No such file or directory")
                                     .c_str());
          throw;
        }
      },
      SessionError);

  // A missing file and a folder fail for different system reasons, so only the start of the
  // message, up to the reason, is compared.
  for (const std::string& name : {path("missing.nib"), dir.string()}) {
    try {
      readSession(name);
      ADD_FAILURE() << name << " was read";
    } catch (const SessionError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(name + ": cannot be read: ", 0), 0u) << e.what();
    }
  }

  // The skip leaves the test at once, so this part comes last, after the checks that need no such
  // device.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  SessionWriter full("/dev/full", sampleHeader());
  // The key passes because the writer only holds it; the Check makes it write, and that is where
  // the full disk shows.
  full.add(key(1, 0x1C));
  try {
    full.add(check(2, 0));
    ADD_FAILURE() << "a write to a full disk passed";
  } catch (const SessionError& e) {
    EXPECT_STREQ(e.what(), "/dev/full: cannot be written: No space left on device");
  }
  // Once a write has failed the writer refuses even a key, which it would otherwise just have
  // held.
  EXPECT_THROW(full.add(key(3, 0x1C)), SessionError);
}

// The writer throws std::logic_error for these, since the calling code is at fault, and not the
// SessionError it uses for trouble with the file.
TEST_F(SessionWriterTest, EventsTheFormatCannotHoldAreProgrammingErrors) {
  SessionWriter writer(path("run.nib"), sampleHeader());
  writer.add(key(100, 0x1C));
  // The last accepted time is 100. An equal time is allowed, so the read and the end below, both
  // at 100, can only be refused for their own values: a read of kind 3 and an exit code of 256.
  EXPECT_THROW(writer.add(key(99, 0x1C)), std::logic_error);
  EXPECT_THROW(writer.add(quit(MaxSessionTime + 1)), std::logic_error);
  EXPECT_THROW(writer.add({Kind::Read, 100, 3, 0, 0}), std::logic_error);
  EXPECT_THROW(writer.add(end(100, 256, 0)), std::logic_error);
  SessionHeader escaping = sampleHeader();
  // Header names are checked too, in the constructor. A slash is not allowed, so a recorded name
  // cannot lead out of the data folder.
  escaping.files[0].name = "../X";
  EXPECT_THROW(SessionWriter(path("bad.nib"), escaping), std::logic_error);
}

TEST(SessionFileTest, EveryBadFileIsRefusedWithItsReason) {
  const Bytes head = headerBytes();
  const std::size_t flags = 9 + 1 + 11;  // after the magic, the format and "nibblotgame"
  // This is the length byte of the first name, at 21 + 2 = 23. Its eleven characters follow at 24
  // to 34, so its present byte is at firstName + 12 = 35.
  const std::size_t firstName = flags + 2;
  Bytes tooLarge = head;
  // The size alone must decide here: the bytes begin with a good header and go on with zeros.
  tooLarge.resize(MaxSessionFileBytes + 1);
  const struct {
    const char* what;
    // Each case breaks one thing. Appended events start with time * 8 + kind: 0x0F is kind 7 after
    // 1, and 0x09 is a quit 1 later, which is too late after one at the limit. Nine varint bytes
    // carry 63 bits, so a tenth may only add 1, and 0x02 there overflows. The single time past the
    // limit encodes 2^53 + 1.
    Bytes bytes;
    // The whole text is compared, so the order of the parser's checks counts too. With a file
    // count of 65 only five entries follow, and the count must be refused before the parser runs
    // out of bytes and calls the file cut off.
    const char* message;
  } cases[] = {
      {"empty", {}, "run.nib: is empty"},
      {"short magic", {'N', 'I', 'B', '2'}, "run.nib: is cut off"},
      {"wrong magic", withByte(head, 7, 0x1B), "run.nib: is not a recorded run (wrong header)"},
      {"version 2", withByte(head, 8, 2),
       "run.nib: was recorded by a newer version (format 2); this one reads format 1"},
      {"version 0", withByte(head, 8, 0), "run.nib: is damaged (format 0 was never written)"},
      {"no program name", withByte(head, 9, 0), "run.nib: is damaged (a bad program name)"},
      {"program name too long", withByte(head, 9, 33), "run.nib: is damaged (a bad program name)"},
      {"control in the program name", withByte(head, 10, 0x07),
       "run.nib: is damaged (a bad program name)"},
      {"bad flags", withByte(head, flags, 0x08), "run.nib: is damaged (unknown flags)"},
      {"65 files", withByte(head, flags + 1, 65), "run.nib: is damaged (more than 64 data files)"},
      {"slash in a file name", withByte(head, firstName + 1, '/'),
       "run.nib: is damaged (a bad data file name)"},
      {"space in a file name", withByte(head, firstName + 1, ' '),
       "run.nib: is damaged (a bad data file name)"},
      {"file name too long", withByte(head, firstName, 13),
       "run.nib: is damaged (a bad data file name)"},
      {"present 2", withByte(head, firstName + 12, 2),
       "run.nib: is damaged (a data file neither present nor absent)"},
      {"kind 5", concat(head, {0x05}), "run.nib: is damaged (an event of unknown kind 5)"},
      {"kind 7", concat(head, {0x0F}), "run.nib: is damaged (an event of unknown kind 7)"},
      {"varint of 11 bytes",
       concat(head, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}),
       "run.nib: is damaged (a number longer than 10 bytes)"},
      {"varint past 64 bits",
       concat(head, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}),
       "run.nib: is damaged (a number past 64 bits)"},
      {"time past the limit", concat(head, {0x89, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}),
       "run.nib: is damaged (a time past the limit)"},
      {"time adding up past the limit",
       concat(encodeSession({sampleHeader(), {quit(MaxSessionTime)}, false}), {0x09}),
       "run.nib: is damaged (a time past the limit)"},
      {"read of kind 0", concat(head, {0x02, 0x00, 0x00}),
       "run.nib: is damaged (a read of unknown kind 0)"},
      {"read of kind 3", concat(head, {0x02, 0x03, 0x00}),
       "run.nib: is damaged (a read of unknown kind 3)"},
      {"exit code 256", concat(head, {0x04, 0x80, 0x02, 0, 0, 0, 0, 0, 0, 0, 0}),
       "run.nib: is damaged (an exit code over 255)"},
      {"bytes after the end", concat(encodeSession({sampleHeader(), {end(5, 0, 0)}, true}), {0x01}),
       "run.nib: has bytes after its end"},
      {"over the size limit", tooLarge, "run.nib: is too large for a recorded run"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.bytes), c.message) << c.what;

  // Starts at 1 because no bytes at all are reported as empty, and stops short of the full header
  // because that is accepted.
  for (std::size_t size = 1; size < head.size(); ++size) {
    EXPECT_EQ(refusal(Bytes(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(size))),
              "run.nib: is cut off")
        << "header cut at " << size;
  }
  // Each kind cut inside itself, its lead of several bytes too.
  const std::uint64_t late = std::uint64_t{1} << 30;
  // A time of 2^30 makes the lead at least 2^33, which takes five varint bytes. The read's value
  // of 2^20 takes three and the exit code of 200 takes two, so cuts fall inside those numbers as
  // well.
  for (const SessionEvent& event :
       {key(late, 0x1C), quit(late), read(late, SessionRead::FreeMemory, 1u << 20),
        check(late, 0x1234), end(late, 200, 1)}) {
    const Bytes whole = encodeSession({sampleHeader(), {event}, false});
    // The header alone would be accepted, so the first cut keeps one byte of the event and the
    // last one lacks only its final byte.
    for (std::size_t size = head.size() + 1; size < whole.size(); ++size) {
      EXPECT_EQ(refusal(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size))),
                "run.nib: is cut off")
          << "kind " << static_cast<int>(event.kind) << " cut at " << size - head.size();
    }
  }
}

// Sparse files: one just over the limit, and one whose reading would not fit in memory.
TEST_F(SessionWriterTest, AFileOverTheLimitIsRefusedBeforeItIsRead) {
  for (const std::uint64_t size :
       {std::uint64_t{MaxSessionFileBytes} + 1, std::uint64_t{1} << 40}) {
    const std::string name = path("huge.nib");
    // A good header comes first, so that only the size can be the reason for the refusal.
    put(name, headerBytes());
    std::error_code sparse;
    // Growing the file this way adds zeros without writing them out. The error code form reports a
    // refusal here instead of throwing.
    fs::resize_file(name, size, sparse);
    // Not every file system takes a sparse terabyte (Wine's under Windows does not).
    if (sparse) {
      // Prints and goes on, since GTEST_SKIP would leave the test and drop the other size.
      std::cout << "[  SKIPPED ] the size " << size << ": " << sparse.message() << "\n";
      continue;
    }
    try {
      readSession(name);
      ADD_FAILURE() << size << " bytes were read";
    } catch (const SessionError& e) {
      EXPECT_EQ(e.what(), name + ": is too large for a recorded run");
    }
  }
}

TEST(SessionFileTest, TheFirstDifferenceInTheDataSetIsNamed) {
  const SessionFileHash vel{"NIBBLOT.VEL", true, 10, 1}, col{"WORLD1.COL", true, 20, 2};
  const SessionFileHash velAbsent{"NIBBLOT.VEL", false, 0, 0};
  // The lists are compared place by place, so the same files in another order count as a
  // difference. When both files differ, the first is named. A changed hash with the size still 20
  // is enough, and so is a size of 11 for 10 with the same hash.
  const struct {
    std::vector<SessionFileHash> recorded, now;
    std::string difference;
  } cases[] = {
      {{vel, col}, {vel, col}, ""},
      {{velAbsent}, {velAbsent}, ""},
      {{}, {}, ""},
      {{vel, col},
       {vel, {"WORLD1.COL", true, 20, 3}},
       "WORLD1.COL differs from the one the run was recorded with"},
      {{vel, col},
       {{"NIBBLOT.VEL", true, 11, 1}, {"WORLD1.COL", true, 20, 3}},
       "NIBBLOT.VEL differs from the one the run was recorded with"},
      {{vel, col}, {velAbsent, col}, "NIBBLOT.VEL is missing (the run was recorded with it)"},
      {{velAbsent, col}, {vel, col}, "NIBBLOT.VEL is here but the run was recorded without it"},
      {{vel, col}, {col, vel}, "the run lists NIBBLOT.VEL where this program lists WORLD1.COL"},
      {{vel, col}, {vel}, "the run lists WORLD1.COL, which this program does not"},
      {{vel}, {vel, col}, "this program lists WORLD1.COL, which the run does not"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dataSetDifference(c.recorded, c.now), c.difference) << c.difference;
  }
}

// The test uses bare file names, so it has to run with the scratch folder as its current folder.
class DataFileHashTest : public InScratchDirTest {};

TEST_F(DataFileHashTest, PresentFilesAreHashedWholeAndOthersAreAbsent) {
  Bytes large(200'000);
  // As 31 is odd, the bytes (7, 38, 69 and so on) go through all 256 values before they repeat.
  // The expected hash covers all 200'000, so hashing only a first part would not match.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 31 + 7);
  put("WORLD1.COL", {'a', 'b', 'c'});
  put("WORLD1.PMP", large);
  // A folder that bears a data file's name counts as absent and is not an error.
  fs::create_directory("WORLD1.CEL");
  // The results keep the order of the names asked for, which dataSetDifference relies on, and an
  // absent file has zero for its size and hash.
  const std::vector<SessionFileHash> expected = {
      {"WORLD1.COL", true, 3, 0xE71FA2190541574Bu},
      {"NIBBLOT.VEL", false, 0, 0},
      {"WORLD1.PMP", true, large.size(), sessionHash(large)},
      {"WORLD1.CEL", false, 0, 0},
  };
  EXPECT_EQ(hashDataFiles({"WORLD1.COL", "NIBBLOT.VEL", "WORLD1.PMP", "WORLD1.CEL"}), expected);
}

}  // namespace
}  // namespace nib
