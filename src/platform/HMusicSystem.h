// Music streams: one compressed track decoded and played from a file, with
// run, stop (keeping the position), rewind, volume and an end-of-stream
// event. The engine's music players (CHMusic) work only through this
// interface; the entry point installs the mpg123/OpenAL backend, tests use
// the null one.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/HResult.h"

class IMusicStream {
 public:
  virtual ~IMusicStream() = default;
  // Opens a track (an engine path, resolved by the file-system rules);
  // stopped at position 0 afterwards. Negative with a log line when the file
  // is missing or cannot be decoded.
  virtual HRESULT Open(const std::string& path) = 0;
  // Plays from the current position. After the end of the track the stream
  // stays "running" (silent) until stopped, as a media graph does.
  virtual HRESULT Run() = 0;
  // Stops keeping the position.
  virtual HRESULT Stop() = 0;
  // Moves the position to the start.
  virtual HRESULT Rewind() = 0;
  virtual bool IsRunning() = 0;
  // Takes the end-of-stream event when one is waiting (one per end).
  virtual bool TakeCompletion() = 0;
  // Hundredths of a decibel, 0 full level, -10000 silence.
  virtual HRESULT SetVolume(long hundredthsDb) = 0;
  // Seconds of the track played so far.
  virtual double Position() = 0;
};

class IMusicSystem {
 public:
  virtual ~IMusicSystem() = default;
  virtual std::unique_ptr<IMusicStream> CreateStream() = 0;
};

// The music system in use: the one installed, else the null one.
IMusicSystem& MusicSystem();
void SetMusicSystem(IMusicSystem* musicSystem);

class CHNullMusicSystem;

// A stream that decodes nothing: it opens any regular file, runs until a
// test ends the track (End) and records its volume.
class CHNullMusicStream : public IMusicStream {
 public:
  explicit CHNullMusicStream(CHNullMusicSystem* owner);
  ~CHNullMusicStream() override;
  HRESULT Open(const std::string& path) override;
  HRESULT Run() override;
  HRESULT Stop() override;
  HRESULT Rewind() override;
  bool IsRunning() override { return m_Running; }
  bool TakeCompletion() override;
  HRESULT SetVolume(long hundredthsDb) override;
  double Position() override { return m_Position; }

  // The track reaches its end: the end-of-stream event waits, the stream
  // stays running.
  void End();
  // Advances the position while running.
  void Advance(double seconds);

  CHNullMusicSystem* m_Owner;
  std::string m_Path;
  bool m_Open = false;
  bool m_Running = false;
  bool m_Completion = false;
  double m_Position = 0.0;
  long m_Volume = 0;
  int m_Runs = 0;
};

class CHNullMusicSystem : public IMusicSystem {
 public:
  std::unique_ptr<IMusicStream> CreateStream() override;
  // Streams alive, in creation order.
  std::vector<CHNullMusicStream*> m_Streams;
};
