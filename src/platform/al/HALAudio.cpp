/*
 * Plays sounds and mp3 music through OpenAL, with one HALState shared by the CHALAudio device and
 * every object it creates. A sound instance owns an OpenAL buffer and borrows a source from the
 * state's voice pool only from Play until it ends or is stopped. While it holds no voice it keeps
 * its offset in sample frames, so the next Play resumes there, and AcquireVoice can take back the
 * voices of sounds that stopped by themselves. A music stream owns its own source and six buffers.
 * Its worker thread, under the stream's mutex, reclaims played buffers, decodes more with mpg123
 * and restarts the source after an underrun. Close detaches every stream and instance before the
 * context is destroyed; after that their calls fail or do nothing.
 */
#include "platform/al/HALAudio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <mpg123.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/HFileSystem.h"
#include "platform/HLog.h"

class CHALSoundInstance;
class CHALMusicStream;

// What the device, the instances and the streams share. Instances and streams
// hold it by shared pointer, so they stay safe to call (and silent) after the
// device is closed.
struct HALState {
  HALAudioOptions options;
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
  // The voice pool: sources and the instance holding each (null when free).
  std::vector<ALuint> voices;
  // Parallel to voices: voiceOwners[i] is the instance holding voices[i]. Open sizes both together
  // and Close clears both.
  std::vector<CHALSoundInstance*> voiceOwners;
  // Every live instance, added by its constructor and removed by its destructor, so Close can
  // detach each one.
  std::set<CHALSoundInstance*> instances;
  // Guards only the streams set. Close copies the set under this lock and calls Detach outside it,
  // so no thread is joined while the lock is held.
  std::mutex streamsMutex;
  std::set<CHALMusicStream*> streams;
  // The rolloff factor from SetListenerFactors, set on each 3-D source when its state is applied;
  // 2-D sources use 0 instead.
  float rolloff = 1.0f;

  // The device counts as open only while a context exists.
  bool IsOpen() const { return context != nullptr; }
  int AcquireVoice(CHALSoundInstance* owner);
  void ReleaseVoice(int voice);
};

namespace {

// Engine world (left-handed, z up) to OpenAL (right-handed): mirror z.
void ToAL(const HVector3f& v, ALfloat out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

// Voices kept free of the pool for music and other streams.
constexpr int kReservedSources = 8;
// Upper bound of the pool, whatever number of mono sources the device reports.
constexpr int kMaxVoices = 256;

}  // namespace

// One instance of sample data with its own playing state.
class CHALSoundInstance : public ISoundInstance {
 public:
  // Takes ownership of the buffer made in CreateSound. The frame size in bytes is derived once:
  // stereo 16-bit gives 2 * 2 = 4.
  CHALSoundInstance(std::shared_ptr<HALState> state, const HSoundDesc& desc, ALenum format, ALuint buffer)
      : m_State(std::move(state)), m_Desc(desc), m_Format(format), m_Buffer(buffer) {
    m_FrameBytes = desc.format.channels * (desc.format.bitsPerSample / 8);
    m_State->instances.insert(this);
  }

  // The voice goes back first, which unbinds the buffer from the source, because OpenAL refuses to
  // delete a buffer a source still uses. After Close, Detach has already set the buffer to 0.
  ~CHALSoundInstance() override {
    DropVoice();
    if (m_State->IsOpen() && m_Buffer) alDeleteBuffers(1, &m_Buffer);
    m_State->instances.erase(this);
  }

  // The device is closing: voice and buffer are gone.
  void Detach() {
    // Close has already stopped and unbound every voice and is about to delete the sources, so the
    // index is simply forgotten without ReleaseVoice.
    m_Voice = -1;
    if (m_Buffer) alDeleteBuffers(1, &m_Buffer);
    m_Buffer = 0;
  }

  // The pool takes the voice back after the sound ended by itself.
  void LoseVoice() {
    // Called only from AcquireVoice, which has already stopped and unbound the source. The sound
    // was no longer playing, so the next Play starts from the beginning.
    m_Voice = -1;
    m_Offset = 0;
  }

  // The OpenAL source of the held voice, or 0 when no voice is held.
  ALuint Source() const { return m_Voice >= 0 ? m_State->voices[m_Voice] : 0; }

  // Asks OpenAL for the state. A held voice whose non-looping sound reached its end reports
  // AL_STOPPED, and this is how the class notices that.
  bool SourcePlaying() {
    if (m_Voice < 0) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(Source(), AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }

  // Replaces the sample data. The size must equal the byte count declared in the description.
  HRESULT Upload(const uint8_t* data, uint32_t bytes) override {
    if (!m_State->IsOpen() || !m_Buffer) return E_FAIL;
    if (!data || bytes != m_Desc.bytes) return E_INVALIDARG;
    // Unbinds the buffer from any source first, because OpenAL refuses to refill a buffer that is
    // still attached.
    DropVoice();
    // Only whole frames are sent: with 4-byte frames, 1002 bytes upload as 1000. A frame size of 0
    // uploads nothing.
    uint32_t whole = m_FrameBytes ? bytes - bytes % m_FrameBytes : 0;
    // Clears any stale error so the check below reflects alBufferData alone.
    alGetError();
    alBufferData(m_Buffer, m_Format, data, static_cast<ALsizei>(whole),
                 static_cast<ALsizei>(m_Desc.format.samplesPerSec));
    if (alGetError() != AL_NO_ERROR) return E_FAIL;
    m_Offset = 0;
    return S_OK;
  }

  // OpenAL buffers are never lost, so there is nothing to restore.
  bool IsLost() override { return false; }
  HRESULT Restore() override { return S_OK; }

  HRESULT Play(bool loop) override {
    if (!m_State->IsOpen() || !m_Buffer) return E_FAIL;
    // Already playing: only the loop flag changes, and playback continues from where it is.
    if (SourcePlaying()) {
      alSourcei(Source(), AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
      return S_OK;
    }
    if (m_Voice >= 0) {
      // Held but silent: the last play reached its end, so the next starts over.
      m_Offset = 0;
    } else {
      // Without a voice the sound resumes at the m_Offset that Stop saved. A full pool with no
      // finished sound to take back fails the call.
      m_Voice = m_State->AcquireVoice(this);
      if (m_Voice < 0) return E_FAIL;
    }
    ALuint source = Source();
    // Stopping first rewinds the source so the buffer can be attached and the offset set before
    // playing. ApplySourceState pushes the gain, pitch and position that the setters stored while
    // no voice was held.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(m_Buffer));
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    ApplySourceState();
    alSourcei(source, AL_SAMPLE_OFFSET, static_cast<ALint>(m_Offset));
    alSourcePlay(source);
    return S_OK;
  }

  // Works like a pause: the offset is kept so the next Play resumes there, and the voice returns
  // to the pool. A sound that had already ended resets to its start.
  HRESULT Stop() override {
    if (m_Voice < 0) return S_OK;
    if (SourcePlaying()) {
      ALint offset = 0;
      alGetSourcei(Source(), AL_SAMPLE_OFFSET, &offset);
      // A negative offset reported by OpenAL is clamped to 0.
      m_Offset = offset > 0 ? static_cast<uint32_t>(offset) : 0;
    } else {
      m_Offset = 0;
    }
    DropVoice();
    return S_OK;
  }

  HRESULT SetPosition(uint32_t byteOffset) override {
    if (byteOffset > m_Desc.bytes) return E_INVALIDARG;
    if (m_Voice >= 0 && !SourcePlaying()) DropVoice();  // ended: the voice goes back first
    // Converts the byte offset to sample frames, rounding down: with 4-byte frames, byteOffset
    // 1003 gives frame 250.
    m_Offset = m_FrameBytes ? byteOffset / m_FrameBytes : 0;
    // A playing sound seeks at once; otherwise the offset waits for the next Play.
    if (SourcePlaying()) alSourcei(Source(), AL_SAMPLE_OFFSET, static_cast<ALint>(m_Offset));
    return S_OK;
  }

  // Polling this returns finished voices to the pool promptly. Otherwise AcquireVoice takes them
  // back only once the pool is full.
  bool IsPlaying() override {
    if (m_Voice < 0) return false;
    if (SourcePlaying()) return true;
    // Ended by itself: back at the start, the voice goes back to the pool.
    m_Offset = 0;
    DropVoice();
    return false;
  }

  // The gain is stored even without a voice and applied at the next Play.
  HRESULT SetVolume(long hundredthsDb) override {
    if (hundredthsDb < HSOUND_VOLUME_MIN || hundredthsDb > HSOUND_VOLUME_MAX) return E_INVALIDARG;
    m_Gain = HVolumeToGain(hundredthsDb);
    if (m_Voice >= 0) alSourcef(Source(), AL_GAIN, m_Gain);
    return S_OK;
  }

  // 0 means the data's own rate; rates above 200000 are refused.
  HRESULT SetFrequency(uint32_t frequency) override {
    if (frequency > 200000) return E_INVALIDARG;
    m_Frequency = frequency;
    if (m_Voice >= 0) alSourcef(Source(), AL_PITCH, Pitch());
    return S_OK;
  }

  // Reports the data's sample rate while no rate has been set.
  HRESULT GetFrequency(uint32_t* frequency) override {
    if (!frequency) return E_INVALIDARG;
    *frequency = m_Frequency ? m_Frequency : m_Desc.format.samplesPerSec;
    return S_OK;
  }

  HRESULT SetPosition3D(const HVector3f& position, const HVector3f& velocity) override {
    m_Position = position;
    m_Velocity = velocity;
    if (m_Voice >= 0 && m_Desc.is3D) Apply3D(Source());
    return S_OK;
  }

  HRESULT SetDistances(float minimum, float maximum) override {
    // minimum must be above 0 and maximum no less than it. The comparisons are negated so that NaN
    // fails them too.
    if (!(minimum > 0.0f) || !(maximum >= minimum)) return E_INVALIDARG;
    m_MinDistance = minimum;
    m_MaxDistance = maximum;
    if (m_Voice >= 0 && m_Desc.is3D) Apply3D(Source());
    return S_OK;
  }

 private:
  // The playback rate over the sample rate: 44100 on 22050-Hz data gives pitch 2.0. A rate of 0 or
  // an unknown sample rate gives 1.0.
  float Pitch() const {
    if (m_Frequency == 0 || m_Desc.format.samplesPerSec == 0) return 1.0f;
    return static_cast<float>(m_Frequency) / static_cast<float>(m_Desc.format.samplesPerSec);
  }

  // Positions are mirrored into OpenAL's axes. With the clamped inverse-distance model set in
  // Open, the minimum distance is where attenuation starts and the maximum is where it stops
  // growing.
  void Apply3D(ALuint source) {
    ALfloat v[3];
    ToAL(m_Position, v);
    alSourcefv(source, AL_POSITION, v);
    ToAL(m_Velocity, v);
    alSourcefv(source, AL_VELOCITY, v);
    alSourcef(source, AL_REFERENCE_DISTANCE, m_MinDistance);
    alSourcef(source, AL_MAX_DISTANCE, m_MaxDistance);
    alSourcef(source, AL_ROLLOFF_FACTOR, m_State->rolloff);
  }

  // Voices pass between instances, so every property is set again on each Play. A 2-D sound sits
  // on the listener (relative, at the origin, no rolloff), so distance never attenuates it.
  void ApplySourceState() {
    ALuint source = Source();
    alSourcef(source, AL_GAIN, m_Gain);
    alSourcef(source, AL_PITCH, Pitch());
    if (m_Desc.is3D) {
      alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
      Apply3D(source);
    } else {
      const ALfloat zero[3] = {0.0f, 0.0f, 0.0f};
      alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
      alSourcefv(source, AL_POSITION, zero);
      alSourcefv(source, AL_VELOCITY, zero);
      alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    }
  }

  // The source is stopped and unbound only while the context exists; the pool slot is freed either
  // way.
  void DropVoice() {
    if (m_Voice < 0) return;
    if (m_State->IsOpen()) {
      ALuint source = Source();
      alSourceStop(source);
      alSourcei(source, AL_BUFFER, 0);
    }
    // After Close, voiceOwners is empty and ReleaseVoice's bounds check makes this do nothing.
    m_State->ReleaseVoice(m_Voice);
    m_Voice = -1;
  }

  // Shared with the device, so the instance can outlive CHALAudio.
  std::shared_ptr<HALState> m_State;
  HSoundDesc m_Desc;
  ALenum m_Format;
  ALuint m_Buffer;
  uint32_t m_FrameBytes = 0;
  // Index into the pool, or -1 while no voice is held.
  int m_Voice = -1;
  uint32_t m_Offset = 0;  // sample frames; where the next Play starts
  float m_Gain = 1.0f;
  // 0: play at the data's own sample rate.
  uint32_t m_Frequency = 0;
  HVector3f m_Position, m_Velocity;
  float m_MinDistance = 1.0f;
  float m_MaxDistance = 1.0e9f;
};

// First looks for a free slot. If there is none, every voice not playing is stopped, unbound and
// taken from its owner (whose next Play starts over), and the lowest such index goes to the new
// owner. Returns -1 when every voice is playing.
int HALState::AcquireVoice(CHALSoundInstance* owner) {
  for (size_t i = 0; i < voices.size(); ++i)
    if (!voiceOwners[i]) {
      voiceOwners[i] = owner;
      return static_cast<int>(i);
    }
  // All taken: take back the voices of sounds that ended by themselves.
  int found = -1;
  for (size_t i = 0; i < voices.size(); ++i) {
    ALint state = AL_STOPPED;
    alGetSourcei(voices[i], AL_SOURCE_STATE, &state);
    // Any state other than AL_PLAYING counts as ended.
    if (state == AL_PLAYING) continue;
    alSourceStop(voices[i]);
    alSourcei(voices[i], AL_BUFFER, 0);
    voiceOwners[i]->LoseVoice();
    voiceOwners[i] = nullptr;
    if (found < 0) found = static_cast<int>(i);
  }
  if (found >= 0) voiceOwners[found] = owner;
  return found;
}

// Out-of-range indices, including every index after Close emptied the pool, are ignored.
void HALState::ReleaseVoice(int voice) {
  if (voice >= 0 && static_cast<size_t>(voice) < voiceOwners.size()) voiceOwners[voice] = nullptr;
}

// One mp3 track decoded on a thread of its own into a queue of buffers.
class CHALMusicStream : public IMusicStream {
 public:
  // Six buffers of 8192 frames: at 44100 Hz that is about 1.1 s queued ahead.
  static constexpr int kBuffers = 6;
  static constexpr size_t kFramesPerBuffer = 8192;

  explicit CHALMusicStream(std::shared_ptr<HALState> state) : m_State(std::move(state)) {
    std::lock_guard<std::mutex> lock(m_State->streamsMutex);
    m_State->streams.insert(this);
  }

  // Unregisters first, then joins the worker before freeing the source, buffers and decoder that
  // it uses.
  ~CHALMusicStream() override {
    {
      std::lock_guard<std::mutex> lock(m_State->streamsMutex);
      m_State->streams.erase(this);
    }
    StopThread();
    std::lock_guard<std::mutex> lock(m_Mutex);
    FreeAL();
    if (m_Decoder) {
      mpg123_close(m_Decoder);
      mpg123_delete(m_Decoder);
      m_Decoder = nullptr;
    }
  }

  // The device is closing: the stream falls silent for good.
  void Detach() {
    // The thread is joined first, so it never touches a source that is being deleted.
    StopThread();
    std::lock_guard<std::mutex> lock(m_Mutex);
    FreeAL();
  }

  // Tears down any previous track (thread, OpenAL objects, decoder) before starting, and resets
  // every flag, so a failed open leaves a silent stream.
  HRESULT Open(const std::string& path) override {
    StopThread();
    std::lock_guard<std::mutex> lock(m_Mutex);
    FreeAL();
    if (m_Decoder) {
      mpg123_close(m_Decoder);
      mpg123_delete(m_Decoder);
      m_Decoder = nullptr;
    }
    m_Running = m_Ended = m_Completion = m_Eof = false;
    m_Played = 0;
    if (!m_State->IsOpen()) {
      HLog("Can't play music %s: no sound device\n", path.c_str());
      return E_FAIL;
    }
    static std::once_flag initOnce;
    // mpg123_init runs once per process and serves every stream.
    std::call_once(initOnce, [] { mpg123_init(); });
    int error = MPG123_OK;
    m_Decoder = mpg123_new(nullptr, &error);
    if (!m_Decoder) {
      HLog("Can't create the mp3 decoder: %s\n", mpg123_plain_strerror(error));
      return E_FAIL;
    }
    mpg123_param(m_Decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Restricts output to signed 16-bit mono or stereo at each rate mpg123 supports, matching the
    // 16-bit formats Refill uploads.
    mpg123_format_none(m_Decoder);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
      mpg123_format(m_Decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    std::string real = ResolvePath(path);
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_open(m_Decoder, real.c_str()) != MPG123_OK ||
        mpg123_getformat(m_Decoder, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        (channels != 1 && channels != 2)) {
      HLog("Can't open music %s\n", path.c_str());
      mpg123_delete(m_Decoder);
      m_Decoder = nullptr;
      return E_FAIL;
    }
    m_Rate = rate;
    m_Channels = channels;
    alGetError();
    // The music source is made outside the voice pool; the device's Open leaves kReservedSources
    // of its mono sources free for this.
    alGenSources(1, &m_Source);
    if (alGetError() != AL_NO_ERROR) {
      m_Source = 0;
      HLog("Can't play music %s: no free source\n", path.c_str());
      return E_FAIL;
    }
    alGenBuffers(kBuffers, m_Buffers);
    if (alGetError() != AL_NO_ERROR) {
      alDeleteSources(1, &m_Source);
      m_Source = 0;
      HLog("Can't play music %s: no buffers\n", path.c_str());
      return E_FAIL;
    }
    const ALfloat zero[3] = {0.0f, 0.0f, 0.0f};
    alSourcei(m_Source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcefv(m_Source, AL_POSITION, zero);
    alSourcef(m_Source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(m_Source, AL_GAIN, m_Gain);
    // All buffers start free. The worker starts now but does nothing until Run sets m_Running.
    for (ALuint buffer : m_Buffers) m_Free.push_back(buffer);
    m_Quit = false;
    m_Thread = std::thread([this] { ThreadMain(); });
    return S_OK;
  }

  // Refills and starts playback at once instead of waiting up to 10 ms for the worker, then wakes
  // it. Once the track has ended (m_Ended), nothing restarts until Rewind.
  HRESULT Run() override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Source) return E_FAIL;
    m_Running = true;
    if (!m_Ended) {
      Refill();
      ALint queued = 0;
      alGetSourcei(m_Source, AL_BUFFERS_QUEUED, &queued);
      if (queued > 0) alSourcePlay(m_Source);
    }
    m_Wake.notify_one();
    return S_OK;
  }

  // Pauses the source with its queue intact, so the next Run continues from the same sample.
  HRESULT Stop() override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Source) return E_FAIL;
    m_Running = false;
    alSourcePause(m_Source);
    return S_OK;
  }

  HRESULT Rewind() override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Source || !m_Decoder) return E_FAIL;
    // The source must be stopped before UnqueueAll detaches its buffers. Resetting the played
    // count makes Position start again from 0.
    alSourceStop(m_Source);
    UnqueueAll();
    // If the seek fails, the call returns with the source stopped and its queue empty.
    if (mpg123_seek(m_Decoder, 0, SEEK_SET) < 0) return E_FAIL;
    m_Eof = m_Ended = m_Completion = false;
    m_Played = 0;
    if (m_Running) {
      Refill();
      alSourcePlay(m_Source);
    }
    m_Wake.notify_one();
    return S_OK;
  }

  bool IsRunning() override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Running;
  }

  // Reports the end-of-track event once, because the flag is cleared as it is read.
  bool TakeCompletion() override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    bool completion = m_Completion;
    m_Completion = false;
    return completion;
  }

  HRESULT SetVolume(long hundredthsDb) override {
    if (hundredthsDb < HSOUND_VOLUME_MIN || hundredthsDb > HSOUND_VOLUME_MAX) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Gain = HVolumeToGain(hundredthsDb);
    if (m_Source) alSourcef(m_Source, AL_GAIN, m_Gain);
    return S_OK;
  }

  // Frames of the buffers already played plus the offset into the current one, divided by the
  // rate. Three 8192-frame buffers played plus offset 1000 at 44100 Hz give 25576 / 44100, about
  // 0.58 s.
  double Position() override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Source || m_Rate <= 0) return 0.0;
    ALint offset = 0;
    alGetSourcei(m_Source, AL_SAMPLE_OFFSET, &offset);
    return static_cast<double>(m_Played + static_cast<uint64_t>(offset > 0 ? offset : 0)) / m_Rate;
  }

  int Underruns() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Underruns;
  }

 private:
  // m_Quit is set under the lock, so the worker sees it on waking. The join happens without the
  // lock, which the worker needs in order to finish its pass.
  void StopThread() {
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_Quit = true;
    }
    m_Wake.notify_one();
    if (m_Thread.joinable()) m_Thread.join();
  }

  // Deletes the names only while the context exists; after Close they are just forgotten.
  void FreeAL() {
    if (m_Source && m_State->IsOpen()) {
      alSourceStop(m_Source);
      alSourcei(m_Source, AL_BUFFER, 0);
      alDeleteSources(1, &m_Source);
      alDeleteBuffers(kBuffers, m_Buffers);
    }
    m_Source = 0;
    m_Free.clear();
    m_Sizes.clear();
    m_Running = false;
  }

  // The source must be stopped: detaches every queued buffer.
  void UnqueueAll() {
    alSourcei(m_Source, AL_BUFFER, 0);
    // All six buffers become free again, and the frame counts of the queued ones are dropped.
    m_Free.assign(m_Buffers, m_Buffers + kBuffers);
    m_Sizes.clear();
  }

  // Takes the played buffers back, counting their frames.
  void Reclaim() {
    ALint processed = 0;
    alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(m_Source, 1, &buffer);
      m_Free.push_back(buffer);
      // m_Sizes has one entry per queued buffer in queue order, so its front belongs to the buffer
      // just unqueued.
      if (!m_Sizes.empty()) {
        m_Played += m_Sizes.front();
        m_Sizes.erase(m_Sizes.begin());
      }
    }
  }

  // Decodes into every free buffer and queues it.
  void Refill() {
    // One buffer's worth of interleaved samples: 8192 frames * 2 channels = 16384 int16s for
    // stereo.
    std::vector<int16_t> pcm(kFramesPerBuffer * m_Channels);
    while (!m_Free.empty() && !m_Eof) {
      size_t wanted = pcm.size() * sizeof(int16_t);
      size_t got = 0;
      unsigned char* out = reinterpret_cast<unsigned char*>(pcm.data());
      while (got < wanted) {
        size_t done = 0;
        int result = mpg123_read(m_Decoder, out + got, wanted - got, &done);
        got += done;
        // These results carry no error, so reading continues.
        if (result == MPG123_NEW_FORMAT || result == MPG123_NEED_MORE) continue;
        if (result != MPG123_OK) {
          // The end of the track, or damage from here on: what was decoded plays.
          m_Eof = true;
          break;
        }
        // No progress and no error: stops filling this buffer instead of spinning.
        if (done == 0) break;
      }
      size_t frameBytes = sizeof(int16_t) * m_Channels;
      // A partial frame at the end is dropped: with 4-byte stereo frames, 10002 bytes keep 10000.
      got -= got % frameBytes;
      // Nothing was decoded: the remaining buffers stay free for a later pass.
      if (got == 0) break;
      ALuint buffer = m_Free.back();
      m_Free.pop_back();
      alBufferData(buffer, m_Channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                   static_cast<ALsizei>(got), static_cast<ALsizei>(m_Rate));
      alSourceQueueBuffers(m_Source, 1, &buffer);
      m_Sizes.push_back(got / frameBytes);
    }
  }

  // Holds the mutex except while waiting, so each pass (reclaim, refill, state check) cannot
  // interleave with the public methods. Run, Rewind and StopThread cut the 10 ms wait short with
  // notify_one.
  void ThreadMain() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_Quit) {
      if (m_Source && m_Running && !m_Ended) {
        Reclaim();
        Refill();
        ALint queued = 0, state = AL_STOPPED;
        alGetSourcei(m_Source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
        if (queued == 0 && m_Eof) {
          // Played out: the end-of-stream event; the stream stays running.
          m_Ended = true;
          m_Completion = true;
          alSourceStop(m_Source);
        } else if (state != AL_PLAYING && queued > 0) {
          if (state == AL_STOPPED) ++m_Underruns;
          alSourcePlay(m_Source);
        }
      }
      m_Wake.wait_for(lock, std::chrono::milliseconds(10));
    }
  }

  std::shared_ptr<HALState> m_State;
  std::mutex m_Mutex;
  std::condition_variable m_Wake;
  std::thread m_Thread;
  bool m_Quit = false;
  mpg123_handle* m_Decoder = nullptr;
  long m_Rate = 0;
  int m_Channels = 2;
  ALuint m_Source = 0;
  ALuint m_Buffers[kBuffers] = {};
  std::vector<ALuint> m_Free;
  std::vector<size_t> m_Sizes;  // frames of each queued buffer, oldest first
  uint64_t m_Played = 0;        // frames of the buffers played out
  bool m_Running = false;
  bool m_Eof = false;
  // Set once the last buffer has played after the end of the file; the worker then stays idle
  // until Rewind or Open.
  bool m_Ended = false;
  // Set together with m_Ended and cleared by TakeCompletion.
  bool m_Completion = false;
  float m_Gain = 1.0f;
  int m_Underruns = 0;

  friend class CHALAudio;
};

// Streams made before Open share this state as well, but their own Open fails until the device is
// open.
CHALAudio::CHALAudio(const HALAudioOptions& options) : m_State(std::make_shared<HALState>()) {
  m_State->options = options;
}

CHALAudio::~CHALAudio() { Close(); }

// Opening twice does nothing. Loopback renders stereo float at the configured rate on request. The
// default device gets the requested frequency only when it lies in 8000..192000.
HRESULT CHALAudio::Open(const HSoundDeviceDesc& desc) {
  if (m_State->IsOpen()) return S_OK;
  HALState& s = *m_State;
  std::vector<ALCint> attributes;
  if (s.options.loopback) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
      HLog("OpenAL has no loopback device\n");
      return E_FAIL;
    }
    auto openLoopback =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    s.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoopback || !s.renderSamples) return E_FAIL;
    s.device = openLoopback(nullptr);
    attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                  ALC_FREQUENCY, s.options.loopbackFrequency};
  } else {
    s.device = alcOpenDevice(nullptr);
    if (desc.frequency >= 8000 && desc.frequency <= 192000) attributes = {ALC_FREQUENCY, desc.frequency};
  }
  if (!s.device) {
    HLog("Can't open the sound device\n");
    return E_FAIL;
  }
  // The attribute list ends with 0.
  attributes.push_back(0);
  s.context = alcCreateContext(s.device, attributes.data());
  if (!s.context || !alcMakeContextCurrent(s.context)) {
    HLog("Can't create the sound context\n");
    if (s.context) alcDestroyContext(s.context);
    s.context = nullptr;
    alcCloseDevice(s.device);
    s.device = nullptr;
    return E_FAIL;
  }
  // The instances' minimum and maximum distances rely on this clamped inverse-distance model.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);

  ALCint monoSources = 0;
  alcGetIntegerv(s.device, ALC_MONO_SOURCES, 1, &monoSources);
  // Leaves kReservedSources of the device's mono sources for music: 255 mono sources give 247
  // voices. The pool holds at least 1 voice and at most 256.
  int wanted = std::min(kMaxVoices, std::max(1, monoSources - kReservedSources));
  alGetError();
  for (int i = 0; i < wanted; ++i) {
    ALuint source = 0;
    alGenSources(1, &source);
    // Generation stops at the first error, so the pool can be smaller than wanted.
    if (alGetError() != AL_NO_ERROR) break;
    s.voices.push_back(source);
  }
  s.voiceOwners.assign(s.voices.size(), nullptr);
  if (s.voices.empty()) {
    HLog("The sound device has no voices\n");
    Close();
    return E_FAIL;
  }
  return S_OK;
}

// Order matters: streams are detached and their threads joined first, voices are stopped and
// unbound before instances delete their buffers, and sources are deleted before the context is
// destroyed.
void CHALAudio::Close() {
  HALState& s = *m_State;
  if (!s.IsOpen()) return;
  std::vector<CHALMusicStream*> streams;
  {
    std::lock_guard<std::mutex> lock(s.streamsMutex);
    streams.assign(s.streams.begin(), s.streams.end());
  }
  for (CHALMusicStream* stream : streams) stream->Detach();
  for (size_t i = 0; i < s.voices.size(); ++i) {
    alSourceStop(s.voices[i]);
    alSourcei(s.voices[i], AL_BUFFER, 0);
  }
  for (CHALSoundInstance* instance : s.instances) instance->Detach();
  if (!s.voices.empty()) alDeleteSources(static_cast<ALsizei>(s.voices.size()), s.voices.data());
  s.voices.clear();
  s.voiceOwners.clear();
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(s.context);
  s.context = nullptr;
  alcCloseDevice(s.device);
  s.device = nullptr;
}

bool CHALAudio::IsOpen() const { return m_State->IsOpen(); }

// Accepts only PCM (tag 1), mono or stereo, 8 or 16 bits, 1000..192000 Hz. The buffer stays empty
// until Upload.
std::unique_ptr<ISoundInstance> CHALAudio::CreateSound(const HSoundDesc& desc) {
  if (!m_State->IsOpen()) return nullptr;
  const HSoundFormat& f = desc.format;
  ALenum format = AL_NONE;
  if (f.formatTag == 1 && f.channels == 1 && f.bitsPerSample == 8) format = AL_FORMAT_MONO8;
  if (f.formatTag == 1 && f.channels == 1 && f.bitsPerSample == 16) format = AL_FORMAT_MONO16;
  if (f.formatTag == 1 && f.channels == 2 && f.bitsPerSample == 8) format = AL_FORMAT_STEREO8;
  if (f.formatTag == 1 && f.channels == 2 && f.bitsPerSample == 16) format = AL_FORMAT_STEREO16;
  if (format == AL_NONE || f.samplesPerSec < 1000 || f.samplesPerSec > 192000) {
    HLog("Unsupported sound format: tag %u, %u channels, %u bits, %u Hz\n", f.formatTag, f.channels,
         f.bitsPerSample, f.samplesPerSec);
    return nullptr;
  }
  alGetError();
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) return nullptr;
  return std::make_unique<CHALSoundInstance>(m_State, desc, format, buffer);
}

HRESULT CHALAudio::SetListener(const HVector3f& position, const HVector3f& front, const HVector3f& top) {
  if (!m_State->IsOpen()) return E_FAIL;
  ALfloat p[3], orientation[6];
  // front and top become OpenAL's "at" and "up" vectors, mirrored in z like every position.
  ToAL(position, p);
  ToAL(front, orientation);
  ToAL(top, orientation + 3);
  alListenerfv(AL_POSITION, p);
  alListenerfv(AL_ORIENTATION, orientation);
  return S_OK;
}

HRESULT CHALAudio::SetListenerFactors(float distance, float rolloff, float doppler) {
  if (!m_State->IsOpen()) return E_FAIL;
  // Negated comparisons so that NaN is refused; the distance must be above 0.
  if (!(distance > 0.0f) || !(rolloff >= 0.0f) || !(doppler >= 0.0f)) return E_INVALIDARG;
  // Applied when a voice's 3-D state is next set; sources already playing keep the old factor
  // until then.
  m_State->rolloff = rolloff;
  alDopplerFactor(doppler);
  // Distance factor: metres per world unit; the speed of sound is in metres.
  alSpeedOfSound(343.3f / distance);
  return S_OK;
}

std::unique_ptr<IMusicStream> CHALAudio::CreateStream() { return std::make_unique<CHALMusicStream>(m_State); }

// Writes `frames` interleaved stereo floats; fails unless the device was opened in loopback mode.
bool CHALAudio::RenderLoopback(float* out, int frames) {
  if (!m_State->IsOpen() || !m_State->renderSamples || !out || frames <= 0) return false;
  m_State->renderSamples(m_State->device, out, frames);
  return true;
}

int CHALAudio::VoiceCount() const { return static_cast<int>(m_State->voices.size()); }

// Streams of other types report 0.
int HALMusicUnderruns(IMusicStream* stream) {
  auto* al = dynamic_cast<CHALMusicStream*>(stream);
  return al ? al->Underruns() : 0;
}
