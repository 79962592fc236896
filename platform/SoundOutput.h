// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound layer: the program's WAV resources (":/sounds/<name>.wav"), each decoded once to
// 16-bit PCM with libsndfile and played asynchronously through QAudioSink from a buffer.

#include "platform/Platform.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <memory>

class QAudioSink;
class QBuffer;

// A decoded sound: interleaved 16-bit samples and their format.
struct TDecodedSound {
    QByteArray Samples;
    int SampleRate = 0;
    int Channels = 0;
    qint64 Frames() const { return Channels ? Samples.size() / (2 * Channels) : 0; }
};

// Decodes a whole WAV file held in memory (any encoding libsndfile reads, IMA ADPCM included)
// to 16-bit PCM. A "fact" chunk that counts fewer samples than the blocks hold ends the sound
// there, so the padding of the last block is not played. False when the bytes cannot be read.
bool DecodeWav(const QByteArray& wav, TDecodedSound& out);

class TAudioSinkOutput : public QObject, public ISoundOutput {
    Q_OBJECT
public:
    TAudioSinkOutput();
    ~TAudioSinkOutput() override;
    // False when there is no output device, the resource is missing or cannot be decoded, or
    // the sink reports an error at once.
    bool Play(const QString& resourceName) override;
    // True while a started sound is still playing.
    bool Playing() const;

private:
    const TDecodedSound* Decoded(const QString& resourceName);
    void StopCurrent();

    QHash<QString, std::shared_ptr<TDecodedSound>> FCache; // null: the resource cannot be used
    std::unique_ptr<QAudioSink> FSink;
    std::unique_ptr<QBuffer> FBuffer;
    QAudioFormat FSinkFormat;
};
