/*
 * Declares the movie kit's exception types, its message patterns and the functions that raise
 * them. A raise function takes a pattern from Messages and the values for its placeholders,
 * formats the text and throws the matching managed exception. The pattern and the call site form a
 * contract: the number, order and width of the arguments must agree with the placeholders, so
 * changing a pattern means changing the calls that use it.
 */
#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Exception.h"

// The movie kit: AVI layout, RIFF primitives, track descriptions, PCM
// decoding, the AVI reader and writer. Managed namespace "MovieKit" of the
// app's assembly.
namespace MovieKit
{
// Goes into the Describe of the kit's classes as their managed namespace, so changing it renames
// those classes for managed code.
inline constexpr const char* kNamespace = "MovieKit";
// The app's assembly, which the kit's classes belong to.
inline constexpr const char* kAppAssemblyFileName = "VeltoApp.dll";

// Bad movie data: unsupported or inconsistent.
class MovieFormatError : public managed::Exception
{
    // None of the three error classes derives from another, so a test for one kind doesn't match
    // the other two. Each MANAGED_CLASS here needs its MANAGED_CLASS_DEFINE in the source file.
    MANAGED_CLASS(MovieFormatError, managed::Exception)

public:
    using Exception::Exception;
};

// Not valid RIFF, or a text that is not a FourCC.
class RiffFormatError : public managed::Exception
{
    MANAGED_CLASS(RiffFormatError, managed::Exception)

public:
    using Exception::Exception;
};

// A list or chunk closed larger than its 32-bit size can hold.
class RiffSizeError : public managed::Exception
{
    MANAGED_CLASS(RiffSizeError, managed::Exception)

public:
    using Exception::Exception;
};

// Every message the kit raises, in one place (printf patterns).
namespace Messages
{
// The pattern adds the quotes itself, so the text is passed bare: RIF gives "RIF" is not a FourCC.
inline constexpr const char* kNotAFourCC = "\"%s\" is not a FourCC: a FourCC has exactly 4 characters.";
inline constexpr const char* kNotRiff = "Not a RIFF file: it begins with '%s' (0x%08X).";
// The size is a 32-bit int but the remaining count is 64-bit. Passing an int for %lld would make
// printf read the wrong bytes.
inline constexpr const char* kElementPastEnd = "RIFF element '%s' of size %d runs past the end of the file (%lld bytes remain).";
// A size field read as signed turns negative from 0x80000000 up; 0xFFFFFFFF is shown as -1.
inline constexpr const char* kNegativeSize = "RIFF element '%s' has a negative size (%d).";
// A RIFF list's size counts the 4 bytes of its type, so sizes 0 to 3 are too small.
inline constexpr const char* kListTooSmall = "RIFF list '%s' has size %d, too small to hold its type.";
// Takes a 64-bit value, since the sizes it reports are those that don't fit in 32 bits.
inline constexpr const char* kElementTooLarge = "RIFF element of %lld bytes is larger than a 32-bit size can hold.";
// The trailing space in 'AVI ' is part of the id, which has four characters like any FourCC.
inline constexpr const char* kWrongForm = "Unsupported RIFF form type '%s': an AVI file has 'AVI ' or 'AVIX'.";
inline constexpr const char* kWrongIndexType = "Unsupported index type %d of the 'indx' chunk for '%s'.";
inline constexpr const char* kSuperIndexTooLong = "The 'indx' chunk for '%s' claims %u entries, but its %d bytes hold at most %lld.";
inline constexpr const char* kNotStandardIndex = "Expected a standard index chunk ('ix##' or 'indx') for '%s', found '%s'.";
// Takes eight arguments: the id as text, the same id as a number, the expected id, three ints,
// then two unsigned values.
inline constexpr const char* kBadStandardIndex =
    "Bad standard index: chunk id '%s' (0x%08X), expected '%s'; longs per entry %d, index type %d, subtype %d, size %u, entries %u.";
// The size is printed unsigned, so 0x80000000 reads as 2147483648 and not as a negative number.
inline constexpr const char* kStandardIndexPastEnd = "The standard index for '%s' at offset %lld (size %u) lies past the end of the file.";
inline constexpr const char* kStandardIndexTwice = "The standard index at offset %lld is named twice.";
inline constexpr const char* kIndexEntryPastEnd = "Index entry of '%s' at offset %lld with size %u lies past the end of the file.";
inline constexpr const char* kMissingIndex = "The movie has a %s stream but no %s index ('indx' or 'idx1').";
inline constexpr const char* kMissingChunk = "The %s stream header has no '%s' chunk to describe it.";
inline constexpr const char* kAudioBeforeFirstEntry = "Audio read at byte %lld lies before the first audio index entry.";
inline constexpr const char* kUnsupportedAudioCodec = "Unsupported audio codec %u ('%s'): only 1 (uncompressed samples) is decoded.";
inline constexpr const char* kUnsupportedBitsPerSample = "Unsupported bits per sample: %d.";
inline constexpr const char* kUnsupportedFormatTag = "Unsupported audio format tag: %d.";
inline constexpr const char* kSuperIndexFull = "The 'indx' of '%s' is full: a stream may have at most %d standard indexes.";
// AVI standard indexes keep 32-bit offsets from a 64-bit base, which is why the distance itself is
// printed as 64-bit.
inline constexpr const char* kChunkTooFarFromBase = "A media chunk lies %lld bytes after its segment's base offset (at most 2^31 - 1).";
inline constexpr const char* kWriteChunkSize = "Size %d is larger than the data's %d bytes.";
// %g writes infinity and not-a-number as inf and nan, so the rejected values stay readable.
inline constexpr const char* kBadFrameRate = "Frame rate %g is not a positive finite number.";
inline constexpr const char* kBadAudioTrack = "An audio track needs channels and bytes per sample frame above 0 (channels %d, bytes per sample frame %d).";
inline constexpr const char* kNoAudioTrack = "The movie has no audio track.";
inline constexpr const char* kWriterNotStarted = "The writer has not been started (Init).";
// The video decoders.
inline constexpr const char* kNoVideoTrackForDecoder = "A video decoder needs a video track description.";
inline constexpr const char* kBadFrameSize = "The video track's frame size %d x %d is not positive.";
inline constexpr const char* kBadBitsPerPixel = "The video track's bits per pixel (%d) is not positive.";
inline constexpr const char* kUnsupportedBitsPerPixel = "Unsupported bits per pixel: %d (uncompressed frames have 16, 24 or 32).";
// Five ints: the frame number, the pixels found, the width, the height and the pixels allowed. For
// a 640 x 480 frame the last is 307200.
inline constexpr const char* kFrameTooLarge = "Frame %d holds %d pixels, more than the %d x %d frame (%d pixels).";
inline constexpr const char* kFrameNotDecoded = "Frame %d (%d bytes) is not a decodable image; the previous frame stays.";
inline constexpr const char* kUnsupportedVideoCodec = "Unsupported video codec %u ('%s').";
// The JPEG-sequence and raw PCM readers.
inline constexpr const char* kSequenceNotSupported = "A JPEG sequence has video only: audio is not supported.";
inline constexpr const char* kRawPcmNotSupported = "Raw PCM has audio only: video is not supported.";
inline constexpr const char* kSequenceImageTooLarge = "The JPEG image at byte %lld is %lld bytes long, more than an image may have.";
inline constexpr const char* kAudioReadTooLarge = "A read of %lld sample frames is larger than one buffer can hold.";
inline constexpr const char* kRawPcmNeedsTrack = "Raw PCM needs load options with a preset audio track description.";
// The live sources.
inline constexpr const char* kLiveSourceHasNoAudio = "A live source has no audio track.";
inline constexpr const char* kLiveSourceCannotSeek = "A live source cannot seek: its frames arrive as they are made.";
inline constexpr const char* kLiveSourceNeedsUrl = "A live source is opened by URL (Connect), not from a stream.";
inline constexpr const char* kNoCameraAuthorization = "The user has not authorised the camera.";
inline constexpr const char* kNoCamera = "No camera \"%s\": this system has no webcam.";
// The opener.
inline constexpr const char* kNoMovieInput = "Nothing to open: the movie input has neither a stream nor a URL.";
inline constexpr const char* kStreamTooShort = "The stream is too short to be a movie: %d bytes where its signature needs 4.";
// Pass the four bytes as unsigned values. A negative char would be widened to int and print as
// FFFFFFxx instead of two digits.
inline constexpr const char* kUnknownContainer = "Unknown movie format: the stream begins with %02X %02X %02X %02X.";
inline constexpr const char* kUnsupportedUrl = "Unsupported movie URL: %s";
inline constexpr const char* kPayloadTooLarge = "The movie's %s payload of %lld bytes cannot be extracted into one array.";
inline constexpr const char* kPayloadPastTotal = "The movie's %s frames run past the track's total size of %lld bytes.";
inline constexpr const char* kAtlasNotPacked = "The engine packed no atlas: texture packing is not available.";
inline constexpr const char* kAtlasNoFrames = "An atlas needs at least one frame; the movie has %d.";
inline constexpr const char* kAtlasBadFrameSize = "An atlas cannot hold frames of %d x %d.";
inline constexpr const char* kFrameLengthsDiffer = "Frames of %d and %d pixels cannot be compared.";
// The 2048 limit is written into the text and not passed in, so a change of the atlas limit has to
// be made here too.
inline constexpr const char* kAtlasTooManyFrames = "%d frames of %d x %d do not fit an atlas of 2048 x 2048 (room for %lld).";
} // namespace Messages

// Raise the kit's errors with a printf-formatted message.
[[noreturn]] void RaiseMovieFormatError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The attribute numbers say that the pattern is parameter 1 and the checked arguments start at
// parameter 2, which lets the compiler compare them with the placeholders.
[[noreturn]] void RaiseRiffFormatError(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseRiffSizeError(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseKitArgumentError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Takes a finished message, so use only texts without placeholders here.
[[noreturn]] void RaiseKitNotSupported(const char* message);
} // namespace MovieKit
