/*
 * Implements the JPEG document on the JPEG library. Custom source and destination managers move
 * compressed bytes through the document's file object with a 4096-byte transfer buffer. Library
 * errors jump back into Library, which throws an EImageError that Guarded turns into the state. A
 * Decompressor or Compressor owns the library object and the transfer buffer for one operation,
 * and its destructor releases them on every path. ReadInfo, Read with Decode, Write and
 * LoadPreview each build one; LoadPreview decodes an embedded JFXX thumbnail while the picture's
 * description is saved and restored.
 */
#include "docfile/jpeg_doc_file.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "common/byte_order.h"
#include "raster/dib_raster.h"
#include "raster/kind_view.h"
#include "raster/picture_limits.h"
#include "raster/stored_rows.h"

namespace {

// Compressed bytes move 4096 at a time, rows 8 at a time, and the preview search looks only at the
// first 1024 bytes.
constexpr int kTransferSize = 4096;
constexpr int kLinesPerCall = 8;
constexpr int kPreviewScan = 1024;
// Room for the largest picture allowed, decoded progressively (two bytes per coefficient).
constexpr long kDecoderMemoryLimit = 3L * kMaxPicturePixels * 2 + (64L << 20);

// The library reports errors by calling error_exit, which must not return: it jumps back to
// the call that entered the library, and that call turns the error into an EImageError.
struct ErrorManager {
    // `pub` must be the first member: ErrorExit casts the library's error manager pointer back to
    // ErrorManager to reach `jump`.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Enters the library. Only the library's frames and `call`'s plain locals lie between here and
// the jump, so nothing with a destructor is skipped.
template <class Call>
void Library(ErrorManager& errors, Call&& call) {
    // setjmp returns nonzero only when ErrorExit jumps back; the throw then happens in this
    // ordinary frame, so stack unwinding works. Every library error becomes ImageNoMemory.
    if (setjmp(errors.jump)) throw ImageNoMemory;
    call();
}

// Whether the library's rows can go straight into the sink's stored rows: a bitmap of the
// picture's delivered size holding grey levels for a grey picture, or 24-bit colour for a
// colour one when the library can deliver blue first.
bool DecodesIntoStoredRows(const jpeg_decompress_struct& info, const StoredRows& stored,
                           const RasterImage& sink) {
    // Direct decoding needs the sink's rows to be the exact delivered size; a scaled output that
    // differs from the sink goes through the buffered path.
    if (!stored.Usable() || sink.width != static_cast<int>(info.output_width) ||
        sink.height != static_cast<int>(info.output_height))
        return false;
    if (info.out_color_space == JCS_GRAYSCALE && info.output_components == 1)
        return sink.kind == kKindGray;
#ifdef JCS_EXTENSIONS
    // Only with the library's colour-space extensions can it deliver blue-first rows, so without
    // them colour always takes the buffered path.
    if (info.out_color_space == JCS_RGB && info.output_components == 3)
        return sink.kind == kKindRgb && sink.channels == kFormatThree;
#endif
    return false;
}

}  // namespace

// The library's managers, with access to the document's file and transfer buffer.
struct JpegManagers {
    // Each library record is followed by the document it works for.
    struct DecompressRecord {
        // The library structure comes first so the library's pointer can be cast to the record to
        // find `doc` (see Doc).
        jpeg_decompress_struct info;
        NPXJPEGImageDocFile* doc;
    };
    struct CompressRecord {
        jpeg_compress_struct info;
        NPXJPEGImageDocFile* doc;
    };

    static NPXJPEGImageDocFile* Doc(j_decompress_ptr info) {
        return reinterpret_cast<DecompressRecord*>(info)->doc;
    }
    static NPXJPEGImageDocFile* Doc(j_compress_ptr info) {
        return reinterpret_cast<CompressRecord*>(info)->doc;
    }

    static void OutputMessage(j_common_ptr info) {
        // format_message leaves room for its terminator, so the extra byte holds the newline
        // written over that terminator.
        char text[JMSG_LENGTH_MAX + 1];
        info->err->format_message(info, text);
        size_t n = std::strlen(text);
        text[n] = '\n';
        DebugOutput(std::string_view(text, n + 1));
    }

    // The library requires error_exit never to return; the message is shown first, then control
    // jumps to the setjmp in Library.
    [[noreturn]] static void ErrorExit(j_common_ptr info) {
        info->err->output_message(info);
        std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
    }

    static jpeg_error_mgr* InstallErrors(ErrorManager& errors) {
        // Starts from the library's standard handlers and replaces only the exit and message
        // hooks.
        jpeg_error_mgr* manager = jpeg_std_error(&errors.pub);
        manager->error_exit = ErrorExit;
        manager->output_message = OutputMessage;
        return manager;
    }

    static bool AllocateTransferBuffer(NPXJPEGImageDocFile* doc) {
        // The buffer is per operation; the Decompressor and Compressor destructors free it.
        doc->transferBuffer.reset(new (std::nothrow) uint8_t[kTransferSize]);
        return doc->transferBuffer != nullptr;
    }

    // Source manager: compressed bytes read through the document's file object.
    static void InitSource(j_decompress_ptr info) { Doc(info)->startOfFile = 1; }

    // Refills the library's input from the file. startOfFile is set by InitSource and cleared
    // after the first fill.
    static boolean FillInputBuffer(j_decompress_ptr info) {
        NPXJPEGImageDocFile* doc = Doc(info);
        uint8_t* buffer = doc->transferBuffer.get();
        int32_t n = doc->file->Read(buffer, kTransferSize);
        if (n <= 0) {
            // An empty first read is a fatal error, taken through ErrorExit.
            if (doc->startOfFile) ERREXIT(info, JERR_INPUT_EMPTY);
            // A cut-off file ends as if its end-of-image marker were there.
            WARNMS(info, JWRN_JPEG_EOF);
            // A cut-off file gets a synthetic end-of-image marker. Each later call supplies it
            // again, so the library always sees an ending.
            buffer[0] = 0xFF;
            buffer[1] = JPEG_EOI;
            n = 2;
        }
        info->src->next_input_byte = buffer;
        info->src->bytes_in_buffer = static_cast<size_t>(n);
        doc->startOfFile = 0;
        return TRUE;
    }

    static void SkipInputData(j_decompress_ptr info, long count) {
        if (count <= 0) return;
        auto n = static_cast<size_t>(count);
        // A skip longer than the buffered bytes consumes whole buffers by refilling until the rest
        // fits in the current one.
        while (n > info->src->bytes_in_buffer) {
            n -= info->src->bytes_in_buffer;
            FillInputBuffer(info);
        }
        info->src->next_input_byte += n;
        info->src->bytes_in_buffer -= n;
    }

    static void TermSource(j_decompress_ptr) {}

    // Destination manager: compressed bytes written through the document's file object.
    static void InitDestination(j_compress_ptr info) {
        // Hands the library the whole empty buffer again; it is also used to reset after each
        // flush.
        info->dest->next_output_byte = Doc(info)->transferBuffer.get();
        info->dest->free_in_buffer = kTransferSize;
    }

    static boolean EmptyOutputBuffer(j_compress_ptr info) {
        NPXJPEGImageDocFile* doc = Doc(info);
        // The library calls this only when the buffer is full, so the whole buffer is written; a
        // short write is a library error.
        if (doc->file->Write(doc->transferBuffer.get(), kTransferSize) != kTransferSize)
            ERREXIT(info, JERR_FILE_WRITE);
        InitDestination(info);
        return TRUE;
    }

    static void TermDestination(j_compress_ptr info) {
        NPXJPEGImageDocFile* doc = Doc(info);
        // Flushes only the used part of the last buffer, e.g. 4096-1000 free leaves 3096 bytes to
        // write.
        auto n = static_cast<int32_t>(kTransferSize - info->dest->free_in_buffer);
        if (n > 0 && doc->file->Write(doc->transferBuffer.get(), n) != n)
            ERREXIT(info, JERR_FILE_WRITE);
    }

    // Takes the picture's description from a header the library has read.
    static void Describe(NPXJPEGImageDocFile* doc, const jpeg_decompress_struct& info) {
        // Sizes must fit int16 and pass PictureSizeAllowed; only 1- or 3-component pictures are
        // accepted, and four-component ones are unsupported.
        if (info.image_width < 1 || info.image_width > INT16_MAX || info.image_height < 1 ||
            info.image_height > INT16_MAX ||
            !PictureSizeAllowed(info.image_width, info.image_height))
            throw ImageUnsupported;
        int32_t model;
        if (info.num_components == 3)
            model = kKindRgb;
        else if (info.num_components == 1)
            model = kKindGray;
        else
            throw ImageUnsupported;
        // The density is taken as dots per inch whatever its unit says.
        auto dpi = [](unsigned density) {
            // A density outside 16..4096 counts as 72, e.g. a density of 1 gives 72.
            return static_cast<int16_t>(density < 16 || density > 4096 ? 72 : density);
        };
        doc->width = static_cast<int16_t>(info.image_width);
        doc->height = static_cast<int16_t>(info.image_height);
        doc->xResolution = dpi(info.X_density);
        doc->yResolution = dpi(info.Y_density);
        doc->colorModel = model;
    }

    // A decompressor for one operation, reading from the file's current position.
    class Decompressor {
    public:
        explicit Decompressor(NPXJPEGImageDocFile* doc) {
            // The record is zeroed, then the document and error manager are set, because the
            // library needs `err` before creation.
            std::memset(&record, 0, sizeof record);
            record.doc = doc;
            record.info.err = InstallErrors(errors);
        }
        // Runs also when a throw leaves the operation. An unfinished decode is aborted, and the
        // source pointer is dropped before the transfer buffer it reads from is freed.
        ~Decompressor() {
            if (!created) return;
            if (!finished) jpeg_abort(reinterpret_cast<j_common_ptr>(&record.info));
            record.info.src = nullptr;
            record.doc->transferBuffer.reset();
            jpeg_destroy(reinterpret_cast<j_common_ptr>(&record.info));
        }
        Decompressor(const Decompressor&) = delete;
        Decompressor& operator=(const Decompressor&) = delete;

        void ReadHeader() {
            // Creation can fail through error_exit too, so it goes through Library; `created` is
            // set only afterwards, so the destructor never destroys an object that was never
            // created.
            Library(errors, [&] { jpeg_create_decompress(&record.info); });
            created = true;
            // A few header bytes can ask for whole-picture buffers; what is past the limit
            // fails as a library error instead of exhausting the machine.
            record.info.mem->max_memory_to_use = kDecoderMemoryLimit;
            // The buffer must exist before the source is installed, because FillInputBuffer reads
            // into it.
            if (!AllocateTransferBuffer(record.doc)) throw ImageNoMemory;
            source.init_source = InitSource;
            source.fill_input_buffer = FillInputBuffer;
            source.skip_input_data = SkipInputData;
            source.resync_to_restart = jpeg_resync_to_restart;
            source.term_source = TermSource;
            // An empty buffer makes the library's first read call FillInputBuffer.
            source.bytes_in_buffer = 0;
            source.next_input_byte = nullptr;
            record.info.src = &source;
            // Reading the header also runs InitSource, so startOfFile is set before the first
            // fill.
            Library(errors, [&] { jpeg_read_header(&record.info, TRUE); });
        }
        // Sets the output size the library will deliver, for the scale asked for.
        void CalculateOutput() {
            // Uses scale_num and scale_denom, so Decode sets them before this call.
            Library(errors, [&] { jpeg_calc_output_dimensions(&record.info); });
        }
        void Start() {
            Library(errors, [&] { jpeg_start_decompress(&record.info); });
        }
        // May return fewer lines than asked for; callers follow output_scanline.
        int ReadLines(JSAMPROW* rows, int count) {
            JDIMENSION got = 0;
            Library(errors, [&] { got = jpeg_read_scanlines(&record.info, rows, count); });
            return static_cast<int>(got);
        }
        void Finish() {
            Library(errors, [&] { jpeg_finish_decompress(&record.info); });
            finished = true;
        }
        jpeg_decompress_struct& Info() { return record.info; }

    private:
        DecompressRecord record;
        ErrorManager errors;
        jpeg_source_mgr source;
        bool created = false;
        bool finished = false;
    };

    // A compressor for one operation, writing at the file's current position.
    class Compressor {
    public:
        explicit Compressor(NPXJPEGImageDocFile* doc) {
            std::memset(&record, 0, sizeof record);
            record.doc = doc;
            record.info.err = InstallErrors(errors);
        }
        // Mirrors the Decompressor's destructor, and also runs when a throw leaves Write.
        ~Compressor() {
            if (!created) return;
            if (!finished) jpeg_abort(reinterpret_cast<j_common_ptr>(&record.info));
            jpeg_destroy(reinterpret_cast<j_common_ptr>(&record.info));
            record.info.dest = nullptr;
            record.doc->transferBuffer.reset();
        }
        Compressor(const Compressor&) = delete;
        Compressor& operator=(const Compressor&) = delete;

        // Width, height, components and colour space are set before jpeg_set_defaults, which
        // depends on the input colour space. Starting with TRUE writes all tables.
        void Start(int width, int height, int components, J_COLOR_SPACE space) {
            Library(errors, [&] { jpeg_create_compress(&record.info); });
            created = true;
            if (!AllocateTransferBuffer(record.doc)) throw ImageNoMemory;
            destination.init_destination = InitDestination;
            destination.empty_output_buffer = EmptyOutputBuffer;
            destination.term_destination = TermDestination;
            record.info.dest = &destination;
            record.info.image_width = static_cast<JDIMENSION>(width);
            record.info.image_height = static_cast<JDIMENSION>(height);
            record.info.input_components = components;
            record.info.in_color_space = space;
            Library(errors, [&] {
                jpeg_set_defaults(&record.info);
                jpeg_start_compress(&record.info, TRUE);
            });
        }
        void WriteLines(JSAMPROW* rows, int count) {
            Library(errors, [&] { jpeg_write_scanlines(&record.info, rows, count); });
        }
        void Finish() {
            Library(errors, [&] { jpeg_finish_compress(&record.info); });
            finished = true;
        }
        jpeg_compress_struct& Info() { return record.info; }

    private:
        CompressRecord record;
        ErrorManager errors;
        jpeg_destination_mgr destination;
        bool created = false;
        bool finished = false;
    };
};

// The copy is made without throwing; if the file, image or palette copy failed, the incomplete
// copy is destroyed and null returned.
std::unique_ptr<NPXDocumentFile> NPXJPEGImageDocFile::Clone() const {
    std::unique_ptr<NPXJPEGImageDocFile> copy(new (std::nothrow) NPXJPEGImageDocFile(*this));
    if (!copy || !copy->CloneComplete(*this)) return nullptr;
    return copy;
}

// Reads only the header to fill the description. A borrowed file and an embedded thumbnail are
// read at their current position without being reopened or closed.
int NPXJPEGImageDocFile::ReadInfo() {
    return Guarded([&] {
        if (!file) return SetState(ImageOpenFailed);
        // A borrowed file, or the thumbnail inside this one, is read where it stands.
        bool reopen = !embeddedThumbnail && !borrowedFile;
        // The file is opened here, and the closer is given it, only when it was not borrowed and
        // no thumbnail is being read.
        if (reopen && !file->Open(modeRead)) return SetState(ImageOpenFailed);
        FileCloser closer(reopen ? file : nullptr);
        JpegManagers::Decompressor decompressor(this);
        decompressor.ReadHeader();
        JpegManagers::Describe(this, decompressor.Info());
        return SetState(ImageOK);
    });
}

// The file is closed whatever Decode returns; Decode cannot throw past Guarded.
int NPXJPEGImageDocFile::Read(RasterImage* sink, CProgressFunction* progress) {
    if (!file || !file->Open(modeRead)) return SetState(ImageOpenFailed);
    int result = Decode(sink, progress);
    file->Close();
    return result;
}

// Decodes from the file's current position, so both a full read and LoadPreview's thumbnail read
// use it.
int NPXJPEGImageDocFile::Decode(RasterImage* sink, CProgressFunction* progress) {
    return Guarded([&] {
        ProgressScope scope(progress);
        if (!file) return SetState(ImageOpenFailed);
        JpegManagers::Decompressor decompressor(this);
        decompressor.ReadHeader();
        // A header read here fills the description only if nothing described the document yet, so
        // SetInfoFromImage's values are kept.
        if (!described) {
            JpegManagers::Describe(this, decompressor.Info());
            described = 1;
        }
        // The header is read and described before the sink is checked, so even a null sink leaves
        // the document described.
        if (!sink) throw ImageSinkFailed;
        jpeg_decompress_struct& info = decompressor.Info();
        info.scale_num = 1;
        // scaleDenominator is 1 except during ReadScaled, which sets 2, 4 or 8.
        info.scale_denom = static_cast<unsigned>(scaleDenominator);
        decompressor.CalculateOutput();
        StoredRows stored(*sink);
        // The choice needs the output size, so it is made after CalculateOutput.
        const bool direct = DecodesIntoStoredRows(info, stored, *sink);
#ifdef JCS_EXTENSIONS
        // A 24-bit bitmap keeps blue first: the library delivers its rows that way.
        if (direct && info.out_color_space == JCS_RGB) info.out_color_space = JCS_EXT_BGR;
#endif
        // Any change to the output colour space must come before Start, which fixes
        // output_components.
        decompressor.Start();
        // The rows are laid out as the library delivers them, whatever the description says.
        const int components = info.output_components;
        const auto w = static_cast<int>(info.output_width);
        const auto h = static_cast<int>(info.output_height);
        // Only one or three delivered components fit the row handling below.
        if ((components != 1 && components != 3) || w > INT16_MAX || h > INT16_MAX)
            throw ImageUnsupported;
        JSAMPROW rows[kLinesPerCall];
        if (direct) {
            // The row pointers point straight into the sink's stored rows. For h=100, after the
            // first 8 rows progress reports 8%, and stopping throws ImageCancelled.
            while (static_cast<int>(info.output_scanline) < h) {
                int first = static_cast<int>(info.output_scanline);
                int count = std::min(kLinesPerCall, h - first);
                for (int i = 0; i < count; ++i) rows[i] = stored.Row(first + i);
                // No progress at all means the data cannot be decoded, so it counts as a bad file.
                int n = decompressor.ReadLines(rows, count);
                if (n <= 0) throw ImageBadFile;
                scope.Report((first + n) * 100 / h);
                if (scope.ShouldStop()) throw ImageCancelled;
            }
            decompressor.Finish();
            return SetState(ImageOK);
        }
        // A sink of another kind takes the rows through a conversion.
        const PixelKind rowsKind = components == 3 ? kKindRgb : kKindGray;
        KindView view;
        RasterImage* target = sink;
        if (NeedsConversion(*sink, rowsKind, nullptr)) {
            if (view.Init(*sink, rowsKind, nullptr, kReduceDiffusion)) throw ImageSinkFailed;
            target = &view;
        }
        const ChannelFormat format = target->channels & kFormatColourBits;
        // The target's channel format must hold exactly the delivered bytes per pixel, or the rows
        // would be misread.
        if (BytesPerPixel(format) != components) throw ImageSinkFailed;
        const size_t rowLength = static_cast<size_t>(w) * components;
        std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kLinesPerCall * rowLength]);
        if (!buffer) throw ImageNoMemory;
        // Eight row pointers into one buffer of eight rows, each w*components bytes.
        for (int i = 0; i < kLinesPerCall; ++i) rows[i] = buffer.get() + i * rowLength;
        while (static_cast<int>(info.output_scanline) < h) {
            int first = static_cast<int>(info.output_scanline);
            int n = decompressor.ReadLines(rows, kLinesPerCall);
            if (n <= 0) throw ImageBadFile;
            // Only the n rows delivered are stored, e.g. first=16 and n=8 fill rows 16 to 24.
            Rect rect{0, static_cast<int16_t>(first), static_cast<int16_t>(w),
                      static_cast<int16_t>(first + n)};
            if (target->PutRect(buffer.get(), static_cast<int>(rowLength), rect, format, 1, 0))
                throw ImageSinkFailed;
            scope.Report((first + n) * 100 / h);
            if (scope.ShouldStop()) throw ImageCancelled;
        }
        decompressor.Finish();
        return SetState(ImageOK);
    });
}

int NPXJPEGImageDocFile::ReadScaled(RasterImage* sink, int denominator,
                                    CProgressFunction* progress) {
    // Only the library's 1, 2, 4 and 8 reductions are accepted here.
    if (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8)
        return SetState(ImageUnsupported);
    // The denominator applies only to this read and is reset to 1, so later reads are full size
    // again.
    scaleDenominator = denominator;
    int result = Read(sink, progress);
    scaleDenominator = 1;
    return result;
}

// Returns the largest reduction, trying 8, then 4, then 2, whose ScaledLength of both sides still
// meets the minimum; otherwise 1, the whole picture.
int JpegReductionFor(int width, int height, int minWidth, int minHeight) {
    if (minWidth < 1 || minHeight < 1) return 1;  // no size asked for: the whole picture
    for (int denominator : {8, 4, 2})
        if (ScaledLength(width, denominator) >= minWidth &&
            ScaledLength(height, denominator) >= minHeight)
            return denominator;
    return 1;
}

// Compresses the source in groups of 8 rows, the last group shorter, e.g. height 20 gives 8, 8 and
// 4.
int NPXJPEGImageDocFile::Write(RasterImage* source, CProgressFunction* progress) {
    return Guarded([&] {
        ProgressScope scope(progress);
        if (!source || source->width < 1 || source->height < 1) return SetState(ImageBadFile);
        int components;
        J_COLOR_SPACE space;
        if (source->kind == kKindGray) {
            components = 1;
            space = JCS_GRAYSCALE;
        } else if (source->kind == kKindRgb) {
            components = 3;
            space = JCS_RGB;
        } else {
            return SetState(ImageUnsupported);
        }
        // The source's channel format must give one byte per component, or the rows would not
        // match what the compressor expects.
        const ChannelFormat format = source->channels & kFormatColourBits;
        if (BytesPerPixel(format) != components) return SetState(ImageUnsupported);
        // The description is taken from the source before the file is opened, so it changes even
        // if opening fails.
        width = source->width;
        height = source->height;
        colorModel = source->kind;
        xResolution = yResolution = source->resolution;
        // modeCreate empties the file before writing.
        if (!file || !file->Open(modeCreate | modeWrite)) return SetState(ImageOpenFailed);
        FileCloser closer(file);

        JpegManagers::Compressor compressor(this);
        compressor.Start(width, height, components, space);
        const size_t rowLength = static_cast<size_t>(width) * components;
        std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kLinesPerCall * rowLength]);
        if (!buffer) throw ImageNoMemory;
        JSAMPROW rows[kLinesPerCall];
        for (int i = 0; i < kLinesPerCall; ++i) rows[i] = buffer.get() + i * rowLength;
        // Each group is fetched from the source into the buffer and then handed to the compressor.
        for (int first = 0; first < height; first += kLinesPerCall) {
            int n = std::min(kLinesPerCall, height - first);
            Rect rect{0, static_cast<int16_t>(first), width, static_cast<int16_t>(first + n)};
            if (source->GetRect(buffer.get(), static_cast<int>(rowLength), rect, format, 1))
                throw ImageSourceFailed;
            compressor.WriteLines(rows, n);
            scope.Report((first + n) * 100 / height);
            if (scope.ShouldStop()) throw ImageCancelled;
        }
        compressor.Finish();
        return SetState(ImageOK);
    });
}

// Looks for a JFXX extension with a JPEG-coded thumbnail in the first 1024 bytes from the current
// position and attaches it decoded. The previous image is dropped first, so a failure leaves none.
int NPXJPEGImageDocFile::LoadPreview() {
    return Guarded([&] {
        previewFlag = 1;
        image.reset();
        if (!file || !file->Open(modeRead)) return SetState(ImageOpenFailed);
        FileCloser closer(file);
        // The current position anchors every offset found in the scanned bytes.
        const int64_t start = file->Seek(kSeekCurrent, 0);
        std::unique_ptr<uint8_t[]> head(new (std::nothrow) uint8_t[kPreviewScan]);
        if (!head) return SetState(ImageNoMemory);
        const int32_t got = std::max(0, file->Read(head.get(), kPreviewScan));

        // Walk the markers for an APP0 "JFXX" extension holding a JPEG-coded thumbnail.
        int found = -1;
        // Steps byte by byte to an FF E0 marker. A JFXX segment is recognised by the identifier
        // with its terminator at +4 and code 0x10 at +9. Any other APP0 segment is skipped by its
        // length, e.g. at i=2 with length 16 the walk resumes at 20.
        for (int i = 0; i + 1 < got;) {
            if (head[i] != 0xFF || head[i + 1] != 0xE0) {
                ++i;
                continue;
            }
            // The check needs marker, length, identifier and code, 10 bytes in all.
            if (i + 10 > got) break;
            if (std::memcmp(head.get() + i + 4, "JFXX", 5) == 0 && head[i + 9] == 0x10) {
                found = i;
                break;
            }
            i += 2 + ReadBe16(head.get() + i + 2);
        }
        if (found < 0) return SetState(ImageNoThumbnail);
        // The thumbnail's own JPEG stream begins right after those 10 bytes.
        const int64_t thumbnailStart = start + found + 10;

        // The thumbnail's header replaces the description while it is read; the picture's own
        // description comes back on every path.
        struct Saved {
            // Holds the picture's description, including its palette, while the thumbnail's header
            // overwrites it. The destructor restores it on every return or throw and clears
            // embeddedThumbnail.
            NPXJPEGImageDocFile* doc;
            int16_t width, height;
            int32_t colorModel, described;
            std::unique_ptr<Palette> palette;
            ~Saved() {
                doc->width = width;
                doc->height = height;
                doc->colorModel = colorModel;
                doc->described = described;
                doc->palette = std::move(palette);
                doc->embeddedThumbnail = 0;
            }
        } saved{this, width, height, colorModel, described, std::move(palette)};
        // This makes ReadInfo read at the current position without reopening or closing the file.
        embeddedThumbnail = 1;

        if (file->Seek(kSeekStart, thumbnailStart) != thumbnailStart) return SetState(ImageBadFile);
        // Reading the header moves the file, so the thumbnail start is sought again before Decode.
        if (int result = ReadInfo()) return result;
        if (colorModel != kKindGray && colorModel != kKindRgb) return SetState(ImageFailed);
        std::unique_ptr<DibRaster> thumbnail(new (std::nothrow) DibRaster);
        if (!thumbnail) return SetState(ImageNoMemory);
        if (thumbnail->Create(colorModel, width, height, nullptr))
            return SetState(ImagePreviewFailed);
        if (file->Seek(kSeekStart, thumbnailStart) != thumbnailStart) return SetState(ImageBadFile);
        if (int result = Decode(thumbnail.get(), nullptr)) return result;
        // The thumbnail is kept only after it decodes; then Saved restores the picture's
        // description.
        image = std::move(thumbnail);
        return SetState(ImageOK);
    });
}
