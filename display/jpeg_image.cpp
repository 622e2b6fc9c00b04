/*
 * Reads and writes JPEG through libjpeg, with a JpegJob carrying the streams, pixels, sizes and
 * result. The three functions that take a job set failed to 1 first and clear it only at the end;
 * a fatal library error jumps back into them, and they destroy the library object and return 0.
 * JpegReadInfo uses up part of the stream, so a caller must seek back before JpegDecode, as
 * JpegDecodeFile does.
 */
#include "display/jpeg_image.h"

#include <csetjmp>
#include <cstring>

#include "core/memory.h"
#include "core/resfile.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <jerror.h>

namespace {

// The error manager is followed by the jump buffer, set before the first
// library call, so that a fatal error returns into the glue function.
struct JpegErrorManager {
  // Must stay the first member: cinfo->err points at pub, and JpegErrorExit casts that pointer
  // back to the whole struct.
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// libjpeg does not expect this hook to return, and its default version ends the process. The jump
// also means that the library's message is not printed.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  std::longjmp(e->jump, 1);
}

void SendProgress(const JpegJob* job, int32_t rows, int32_t height) {
  if (job->progressWindow && job->progressSend) job->progressSend(job->progressWindow, job->progressMessage, rows, height);
}

// Puts the position back where it was. A failure gives 0, which makes the size limit in
// StartDecode 0 and so refuses any picture with pixels.
uint64_t StreamBytesLeft(FILE* f) {
  const long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return 0;
  const long end = std::ftell(f);
  if (std::fseek(f, here, SEEK_SET) != 0 || end < here) return 0;
  return uint64_t(end - here);
}

// Header read and decompression started with RGB output. The caller owns the
// set jump and destroys the object. The size check comes before the start,
// which allocates by the header (a progressive file's whole coefficients).
void StartDecode(jpeg_decompress_struct* cinfo, FILE* input, uint64_t inputBytes) {
  // Measured before the library starts to read, because it reads ahead in blocks and moves the
  // position.
  if (inputBytes == 0) inputBytes = StreamBytesLeft(input);
  jpeg_stdio_src(cinfo, input);
  jpeg_read_header(cinfo, TRUE);
  if (cinfo->arith_code) ERREXIT(cinfo, JERR_ARITH_NOTIMPL);
  if (uint64_t(cinfo->image_width) * cinfo->image_height > inputBytes * JpegMaxPixelsPerByte)
    ERREXIT(cinfo, JERR_IMAGE_TOO_BIG);
  // Has to be set between reading the header and starting. Grey files then come out with 3
  // components as well.
  cinfo->out_color_space = JCS_RGB;
  jpeg_start_decompress(cinfo);
}

}  // namespace

int JpegReadInfo(JpegJob* job) {
  if (!job) return 0;
  job->failed = 1;
  if (!job->input) return 0;
  jpeg_decompress_struct cinfo;
  JpegErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  // Set before the library object is created, since creation can fail through the same jump.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  StartDecode(&cinfo, job->input, job->inputBytes);
  job->width = int32_t(cinfo.output_width);
  job->height = int32_t(cinfo.output_height);
  job->components = cinfo.output_components;
  // Only the sizes are wanted, so the started decode is dropped here without reading a row.
  jpeg_destroy_decompress(&cinfo);
  job->failed = 0;
  return 1;
}

int JpegDecode(JpegJob* job) {
  if (!job) return 0;
  job->failed = 1;
  if (!job->input || !job->pixels) return 0;
  jpeg_decompress_struct cinfo;
  JpegErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  StartDecode(&cinfo, job->input, job->inputBytes);
  job->width = int32_t(cinfo.output_width);
  job->height = int32_t(cinfo.output_height);
  job->components = cinfo.output_components;
  const size_t rowBytes = size_t(cinfo.output_width) * size_t(cinfo.output_components);
  // Checked before the first row is written, because the picture's size comes from the stream and
  // the buffer's from the caller.
  if (cinfo.output_components != 3 || rowBytes * cinfo.output_height > job->pixelBytes) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  // The row belongs to the library's image pool and goes with the destroy, so a jump out of the
  // loop does not leak it.
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              JDIMENSION(rowBytes), 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION y = cinfo.output_scanline;
    // A stdio source never suspends; no row means the decode cannot go on.
    if (jpeg_read_scanlines(&cinfo, row, 1) != 1) {
      jpeg_destroy_decompress(&cinfo);
      return 0;
    }
    std::memcpy(job->pixels + size_t(y) * rowBytes, row[0], rowBytes);
    SendProgress(job, int32_t(y + 1), job->height);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  job->failed = 0;
  return 1;
}

int JpegEncode(JpegJob* job) {
  if (!job) return 0;
  job->failed = 1;
  if (job->components == 0) job->components = 3;
  if (!job->output || !job->pixels || job->width < 1 || job->height < 1 || job->components != 3) return 0;
  jpeg_compress_struct cinfo;
  JpegErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return 0;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, job->output);
  cinfo.in_color_space = JCS_RGB;
  cinfo.image_width = JDIMENSION(job->width);
  cinfo.image_height = JDIMENSION(job->height);
  cinfo.input_components = job->components;
  // Needs in_color_space set first and overwrites other settings with defaults, so the changes
  // below must come after it.
  jpeg_set_defaults(&cinfo);
  cinfo.data_precision = 8;
  cinfo.arith_code = FALSE;
  cinfo.optimize_coding = TRUE;
  cinfo.CCIR601_sampling = FALSE;
  cinfo.smoothing_factor = job->smoothing < 0 ? 0 : job->smoothing > 100 ? 100 : job->smoothing;
  jpeg_set_quality(&cinfo, job->quality < 0 ? 0 : job->quality > 100 ? 100 : job->quality, TRUE);
  jpeg_default_colorspace(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t rowBytes = size_t(job->width) * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = job->pixels + size_t(cinfo.next_scanline) * rowBytes;
    jpeg_write_scanlines(&cinfo, &row, 1);
    SendProgress(job, int32_t(cinfo.next_scanline), job->height);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  job->failed = 0;
  return 1;
}

int JpegEncodeFile(const char* path, const uint8_t* rgb, int32_t width, int32_t height, int32_t quality) {
  if (!path || !rgb) return 0;
  FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  JpegJob job{};
  job.pixels = const_cast<uint8_t*>(rgb);
  job.width = width;
  job.height = height;
  job.output = f;
  job.quality = quality;
  job.components = 3;
  const int ok = JpegEncode(&job);
  // fclose stands first so that it runs even when encoding failed. It also flushes, so a disk that
  // fills up at the end gives 0. A failed encode leaves the file in place.
  return (std::fclose(f) == 0 && ok) ? 1 : 0;
}

// Returns packed RGB from MemAlloc, which the caller owns, or null; width and height are written
// only on success.
uint8_t* JpegDecodeFile(const char* path, int32_t* width, int32_t* height) {
  if (!path) return nullptr;
  FILE* f = std::fopen(path, "rb");
  if (!f) return nullptr;
  JpegJob job{};
  job.input = f;
  uint8_t* pixels = nullptr;
  // inputBytes stays 0 in the job, so both passes measure the file themselves, each from its
  // start.
  if (JpegReadInfo(&job) && std::fseek(f, 0, SEEK_SET) == 0) {
    const size_t bytes = size_t(job.width) * size_t(job.height) * 3;
    pixels = static_cast<uint8_t*>(MemAlloc(bytes ? bytes : 1));
    job.pixels = pixels;
    job.pixelBytes = bytes;
    if (pixels && !JpegDecode(&job)) {
      MemFree(pixels);
      pixels = nullptr;
    }
  }
  std::fclose(f);
  if (pixels) {
    if (width) *width = job.width;
    if (height) *height = job.height;
  }
  return pixels;
}
