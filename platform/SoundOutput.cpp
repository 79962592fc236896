// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SoundOutput.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <QtEndian>
#include <cstring>
#include <sndfile.h>

namespace {

// Turns a named WAV resource into 16-bit PCM and plays it through one reusable audio sink. Play
// asks Decoded for the sound, which decodes the resource on the first request and keeps the
// outcome, failures included, in FCache. DecodeWav lets libsndfile read the bytes through the
// Virtual callbacks, which share the read position in a TMemoryFile. The sink reads from FBuffer
// while it plays, so StopCurrent stops the sink before closing the buffer, and Play calls it
// before loading new samples.
struct TMemoryFile {
    const QByteArray* Data;
    sf_count_t Pos = 0;
};

sf_count_t VirtualLength(void* user) {
    return static_cast<TMemoryFile*>(user)->Data->size();
}

sf_count_t VirtualSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<TMemoryFile*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = f->Pos;
    else if (whence == SEEK_END)
        base = f->Data->size();
    const sf_count_t pos = base + offset;
    // The end itself is a valid position: with 100 bytes, SEEK_END and -8 gives 92 and offset 0
    // gives 100, but offset 1 is refused and Pos stays.
    if (pos < 0 || pos > f->Data->size())
        return -1;
    f->Pos = pos;
    return pos;
}

sf_count_t VirtualRead(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<TMemoryFile*>(user);
    // Near the end a read is cut short: at Pos 90 of 100, a request for 64 copies 10 and the next
    // returns 0.
    const sf_count_t n = std::min<sf_count_t>(count, f->Data->size() - f->Pos);
    if (n <= 0)
        return 0;
    std::memcpy(ptr, f->Data->constData() + f->Pos, size_t(n));
    f->Pos += n;
    return n;
}

sf_count_t VirtualWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t VirtualTell(void* user) {
    return static_cast<TMemoryFile*>(user)->Pos;
}

// The sample count of the RIFF "fact" chunk, or -1 without one.
qint64 FactSamples(const QByteArray& wav) {
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return -1;
    qsizetype pos = 12;
    while (pos + 8 <= wav.size()) {
        const QByteArray tag = wav.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + pos + 4);
        if (tag == "fact" && size >= 4 && pos + 12 <= wav.size())
            return qFromLittleEndian<quint32>(wav.constData() + pos + 8);
        // RIFF chunks are padded to an even length, so a chunk of size 5 moves pos on by 8 + 5 + 1
        // = 14.
        pos += 8 + qsizetype(size) + (size & 1);
    }
    return -1;
}

} // namespace

// The alarm sounds live in the program's resources, which a static library must register.
static void InitSoundResources() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside the
    // anonymous one.
    Q_INIT_RESOURCE(sounds);
}

bool DecodeWav(const QByteArray& wav, TDecodedSound& out) {
    SF_VIRTUAL_IO io{VirtualLength, VirtualSeek, VirtualRead, VirtualWrite, VirtualTell};
    TMemoryFile file{&wav};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf)
        return false;
    bool ok = info.channels > 0 && info.samplerate > 0 && info.frames > 0;
    if (ok) {
        sf_count_t frames = info.frames;
        const qint64 fact = FactSamples(wav);
        // The count can only shorten the sound: 1010 frames with a count of 1000 give 1000, while
        // a larger count is ignored.
        if (fact >= 0 && fact < frames)
            frames = fact;
        QByteArray samples(qsizetype(frames) * info.channels * 2, Qt::Uninitialized);
        const sf_count_t read =
            sf_readf_short(sf, reinterpret_cast<short*>(samples.data()), frames);
        ok = read > 0;
        if (ok) {
            // The array was allocated uninitialized, so a short read must cut off the part that
            // was never filled.
            samples.truncate(qsizetype(read) * info.channels * 2);
            out.Samples = samples;
            out.SampleRate = info.samplerate;
            out.Channels = info.channels;
        }
    }
    sf_close(sf);
    return ok;
}

TAudioSinkOutput::TAudioSinkOutput() {
    InitSoundResources();
}

// FBuffer is declared after FSink and so destroyed first; the sink has to stop reading from it
// before that.
TAudioSinkOutput::~TAudioSinkOutput() {
    StopCurrent();
}

const TDecodedSound* TAudioSinkOutput::Decoded(const QString& resourceName) {
    auto it = FCache.find(resourceName);
    if (it == FCache.end()) {
        std::shared_ptr<TDecodedSound> sound;
        QFile file(QStringLiteral(":/sounds/%1.wav").arg(resourceName));
        if (!resourceName.isEmpty() && file.open(QIODevice::ReadOnly)) {
            auto decoded = std::make_shared<TDecodedSound>();
            if (DecodeWav(file.readAll(), *decoded))
                sound = decoded;
        }
        // A null entry is stored for a failure too, so an unusable resource is not opened again on
        // later calls.
        it = FCache.insert(resourceName, sound);
    }
    return it.value().get();
}

void TAudioSinkOutput::StopCurrent() {
    if (FSink)
        FSink->stop();
    if (FBuffer)
        FBuffer->close();
}

bool TAudioSinkOutput::Play(const QString& resourceName) {
    const TDecodedSound* sound = Decoded(resourceName);
    if (!sound)
        return false;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;

    QAudioFormat format;
    format.setSampleRate(sound->SampleRate);
    format.setChannelCount(sound->Channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return false;

    // Reached only after the checks above, so a sound that cannot be played leaves the current one
    // running.
    StopCurrent();
    if (!FSink || FSinkFormat != format || FSink->error() != QAudio::NoError) {
        FSink.reset();
        FSink = std::make_unique<QAudioSink>(device, format);
        FSinkFormat = format;
        // Played to the end, the sink turns idle and keeps its stream until the next start:
        // stopping it there would drop the end of the sound still queued in the server.
    }
    if (!FBuffer)
        FBuffer = std::make_unique<QBuffer>();
    // QBuffer refuses setData while it is open; StopCurrent has closed it by now.
    FBuffer->setData(sound->Samples);
    if (!FBuffer->open(QIODevice::ReadOnly))
        return false;
    FBuffer->seek(0);
    FSink->start(FBuffer.get());
    if (FSink->error() != QAudio::NoError || FSink->state() == QAudio::StoppedState) {
        StopCurrent();
        return false;
    }
    return true;
}

bool TAudioSinkOutput::Playing() const {
    return FSink && FSink->state() == QAudio::ActiveState;
}

std::shared_ptr<ISoundOutput> CreateAudioSinkOutput() {
    return std::make_shared<TAudioSinkOutput>();
}
