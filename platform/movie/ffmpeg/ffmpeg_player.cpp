/*
 * Decodes a movie's video stream on a worker thread and hands BGRA frames to the caller through a
 * short queue. Open does the setup on the calling thread and starts the worker last; from then on
 * the worker alone uses the codec objects, until the destructor has joined it. Frames pass from
 * Decode through Drain and Queue to TakeFrame, and a full queue holds the decoder back to the pace
 * of playback. m_lock guards the queue and the stop, ended and failed flags, while m_space wakes a
 * worker waiting for room.
 */
#include "platform/movie/movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace XK {

namespace {

constexpr int kIoBufferSize = 64 * 1024;
// Bounds memory as well as lead: a 1920 x 1080 frame takes 8,294,400 bytes, so a full queue holds
// about 33 MB, plus one converted frame waiting to enter.
constexpr size_t kMaxQueuedFrames = 4;

int ReadPacket(void* opaque, uint8_t* buffer, int bytes) {
  const int got = static_cast<IMovieSource*>(opaque)->Read(buffer, bytes);
  // FFmpeg expects the end of the data as AVERROR_EOF, not as a zero count, so the source's 0 is
  // translated.
  return got > 0 ? got : (got == 0 ? AVERROR_EOF : AVERROR(EIO));
}

int64_t SeekSource(void* opaque, int64_t offset, int whence) {
  auto* source = static_cast<IMovieSource*>(opaque);
  // AVSEEK_SIZE asks for the length and must not move the position. AVSEEK_FORCE is only a hint,
  // removed below so that the source sees a plain SEEK_ value.
  if (whence & AVSEEK_SIZE) {
    return source->Size();
  }
  return source->Seek(offset, whence & ~AVSEEK_FORCE);
}

class FfmpegPlayer final : public IMoviePlayer {
 public:
  ~FfmpegPlayer() override {
    {
      // Setting the flag under the lock means the worker cannot test it, miss the notification and
      // then sleep for good.
      std::lock_guard lock(m_lock);
      m_stop = true;
    }
    m_space.notify_all();
    // The thread is not joinable when Open failed before starting it. The objects below may be
    // freed only after the join, since the worker uses them without the lock.
    if (m_thread.joinable()) {
      m_thread.join();
    }
    sws_freeContext(m_scaler);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
    // Closing the input leaves a caller-supplied I/O context alone. The buffer is taken from m_io
    // because FFmpeg may have replaced the one passed in by Open.
    if (m_io) {
      av_freep(&m_io->buffer);
      avio_context_free(&m_io);
    }
  }

  bool Open(std::unique_ptr<IMovieSource> source, std::string* error) {
    m_source = std::move(source);
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    m_io = avio_alloc_context(buffer, kIoBufferSize, 0, m_source.get(), ReadPacket, nullptr, SeekSource);
    m_format = avformat_alloc_context();
    if (!m_io || !m_format) {
      *error = "out of memory";
      return false;
    }
    m_format->pb = m_io;
    if (avformat_open_input(&m_format, nullptr, nullptr, nullptr) < 0) {
      *error = "not a movie file";
      return false; // the context was freed by the failed open
    }
    if (avformat_find_stream_info(m_format, nullptr) < 0) {
      *error = "no stream information";
      return false;
    }
    const AVCodec* decoder = nullptr;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (m_stream < 0 || !decoder) {
      *error = "no video stream";
      return false;
    }
    m_codec = avcodec_alloc_context3(decoder);
    // The size limit also keeps later arithmetic in range: 8192 x 8192 x 4 is 268,435,456 bytes,
    // and a row stride fits an int.
    if (!m_codec || avcodec_parameters_to_context(m_codec, m_format->streams[m_stream]->codecpar) < 0 ||
        avcodec_open2(m_codec, decoder, nullptr) < 0 || m_codec->width <= 0 || m_codec->height <= 0 ||
        m_codec->width > 8192 || m_codec->height > 8192) {
      *error = "cannot decode the video stream";
      return false;
    }
    m_width = uint32_t(m_codec->width);
    m_height = uint32_t(m_codec->height);
    m_timeBase = av_q2d(m_format->streams[m_stream]->time_base);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet) {
      *error = "out of memory";
      return false;
    }
    m_thread = std::thread(&FfmpegPlayer::Decode, this);
    return true;
  }

  uint32_t Width() const override { return m_width; }
  uint32_t Height() const override { return m_height; }

  bool TakeFrame(double seconds, MovieFrame* out) override {
    std::lock_guard lock(m_lock);
    bool took = false;
    // With frames at 0.00, 0.04 and 0.08 queued and `seconds` at 0.05, the first is overwritten by
    // the second and the third stays. When nothing is due, `out` is left untouched.
    while (!m_frames.empty() && m_frames.front().seconds <= seconds) {
      *out = std::move(m_frames.front());
      m_frames.pop_front();
      took = true;
    }
    if (took) {
      m_space.notify_all();
    }
    return took;
  }

  bool Finished() const override {
    std::lock_guard lock(m_lock);
    return m_ended && m_frames.empty();
  }
  bool Failed() const override {
    std::lock_guard lock(m_lock);
    return m_failed;
  }

 private:
  // Converts the decoded frame and queues it, waiting while the queue is full.
  bool Queue() {
    // The scaler is rebuilt only when the decoded size or pixel format changes. Output keeps the
    // size found by Open, so frames always match Width and Height.
    m_scaler = sws_getCachedContext(m_scaler, m_frame->width, m_frame->height, AVPixelFormat(m_frame->format),
                                    int(m_width), int(m_height), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                    nullptr);
    if (!m_scaler) {
      return false;
    }
    MovieFrame frame;
    frame.width = m_width;
    frame.height = m_height;
    frame.bgra.resize(size_t(m_width) * m_height * 4);
    // A frame without a timestamp is placed one tick after the previous one; m_lastPts starts at
    // -1, so a first frame without one gets 0.
    const int64_t pts = m_frame->best_effort_timestamp == AV_NOPTS_VALUE ? m_lastPts + 1 : m_frame->best_effort_timestamp;
    m_lastPts = pts;
    // For a stream starting at 1.0 s with a time base of 1/90000, timestamp 180000 becomes 2.0 -
    // 1.0 = 1.0 s.
    frame.seconds = double(pts) * m_timeBase - m_startSeconds;
    uint8_t* planes[4] = {frame.bgra.data(), nullptr, nullptr, nullptr};
    int strides[4] = {int(m_width * 4), 0, 0, 0};
    sws_scale(m_scaler, m_frame->data, m_frame->linesize, 0, m_frame->height, planes, strides);
    // Conversion is finished before the lock is taken, so TakeFrame is not held up by it.
    std::unique_lock lock(m_lock);
    m_space.wait(lock, [this] { return m_stop || m_frames.size() < kMaxQueuedFrames; });
    if (m_stop) {
      return false;
    }
    m_frames.push_back(std::move(frame));
    return true;
  }

  // Receives every frame the decoder has ready; false to stop decoding.
  bool Drain() {
    for (;;) {
      const int r = avcodec_receive_frame(m_codec, m_frame);
      if (r == AVERROR(EAGAIN)) {
        return true;
      }
      if (r < 0) {
        return false;
      }
      // The offset must be known before the first Queue call, which subtracts it.
      if (m_first) {
        m_first = false;
        const AVStream* stream = m_format->streams[m_stream];
        m_startSeconds = stream->start_time == AV_NOPTS_VALUE ? 0.0 : double(stream->start_time) * m_timeBase;
      }
      const bool ok = Queue();
      av_frame_unref(m_frame);
      if (!ok) {
        return false;
      }
    }
  }

  void Decode() {
    bool failed = false;
    for (;;) {
      {
        std::lock_guard lock(m_lock);
        if (m_stop) {
          break;
        }
      }
      const int r = av_read_frame(m_format, m_packet);
      if (r < 0) {
        failed = r != AVERROR_EOF;
        avcodec_send_packet(m_codec, nullptr); // flush what the decoder still holds
        Drain();
        break;
      }
      bool ok = true;
      if (m_packet->stream_index == m_stream) {
        avcodec_send_packet(m_codec, m_packet); // a damaged packet is skipped, the stream goes on
        ok = Drain();
      }
      av_packet_unref(m_packet);
      if (!ok) {
        std::lock_guard lock(m_lock);
        // Drain also returns false when the destructor asked for a stop, and that is not a
        // decoding failure. This lock is released on leaving the block, before m_lock is taken
        // again below.
        failed = !m_stop;
        break;
      }
    }
    std::lock_guard lock(m_lock);
    // Both flags change under one lock, so a caller that sees Finished also sees the final value
    // of Failed.
    m_ended = true;
    m_failed = failed;
  }

  std::unique_ptr<IMovieSource> m_source;
  AVIOContext* m_io = nullptr;
  AVFormatContext* m_format = nullptr;
  AVCodecContext* m_codec = nullptr;
  AVFrame* m_frame = nullptr;
  AVPacket* m_packet = nullptr;
  SwsContext* m_scaler = nullptr;
  int m_stream = -1;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  double m_timeBase = 0.0;
  double m_startSeconds = 0.0;
  int64_t m_lastPts = -1;
  bool m_first = true;

  mutable std::mutex m_lock;
  std::condition_variable m_space;
  std::deque<MovieFrame> m_frames;
  bool m_stop = false;
  bool m_ended = false;
  bool m_failed = false;
  std::thread m_thread;
};

} // namespace

std::unique_ptr<IMoviePlayer> xk_Movie_OpenPlayer(std::unique_ptr<IMovieSource> source, std::string* error) {
  std::string ignored;
  error = error ? error : &ignored;
  if (!source) {
    *error = "no file";
    return nullptr;
  }
  // Damaged streams are reported through Failed(); the decoder's own complaints stay quiet.
  av_log_set_level(AV_LOG_FATAL);
  auto player = std::make_unique<FfmpegPlayer>();
  if (!player->Open(std::move(source), error)) {
    return nullptr;
  }
  return player;
}

} // namespace XK
