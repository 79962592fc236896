// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm sounds in the program's resources: their RIFF headers and lengths, their decoding
// to 16-bit PCM, and the sound layer's refusals (no audio server, no such resource).

#include "platform/SoundOutput.h"

#include <QFile>
#include <QtEndian>
#include <QtTest>
#include <cstdlib>

namespace {

struct TRiffChunk {
    QByteArray Tag;
    QByteArray Body;
};

// The chunks of a RIFF "WAVE" file in their order; empty when the file is no such thing.
QList<TRiffChunk> ReadChunks(const QByteArray& file) {
    QList<TRiffChunk> chunks;
    if (file.size() < 12 || file.left(4) != "RIFF" || file.mid(8, 4) != "WAVE")
        return chunks;
    if (qFromLittleEndian<quint32>(file.constData() + 4) != quint32(file.size() - 8))
        return chunks;
    qsizetype pos = 12;
    while (pos + 8 <= file.size()) {
        const quint32 size = qFromLittleEndian<quint32>(file.constData() + pos + 4);
        if (pos + 8 + qsizetype(size) > file.size())
            return {};
        chunks.append({file.mid(pos, 4), file.mid(pos + 8, size)});
        pos += 8 + qsizetype(size) + (size & 1);
    }
    return chunks;
}

quint16 U16(const QByteArray& b, int at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 U32(const QByteArray& b, int at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}

QByteArray Resource(const QString& name) {
    QFile f(QStringLiteral(":/sounds/%1.wav").arg(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSounds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Q_INIT_RESOURCE(sounds); }

    void headers_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("formatTag");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("blockAlign");
        QTest::addColumn<int>("dataBytes");
        QTest::addColumn<int>("factSamples"); // -1: no "fact" chunk
        QTest::addColumn<int>("samplesPerBlock");
        QTest::newRow("ALARM1") << "ALARM1" << 1 << 22050 << 8 << 1 << 12608 << -1 << 0;
        QTest::newRow("ALARM2") << "ALARM2" << 1 << 11025 << 16 << 2 << 20468 << -1 << 0;
        QTest::newRow("ALARM3") << "ALARM3" << 0x11 << 22050 << 4 << 512 << 14 * 512 << 13631
                                << 1017;
    }
    void headers() {
        QFETCH(QString, name);
        QFETCH(int, blockAlign);
        QFETCH(int, dataBytes);
        QFETCH(int, factSamples);
        QFETCH(int, samplesPerBlock);
        const QList<TRiffChunk> chunks = ReadChunks(Resource(name));
        QVERIFY2(!chunks.isEmpty(), "not a well-formed RIFF WAVE resource");
        QByteArray fmt, data, fact;
        for (const TRiffChunk& c : chunks) {
            if (c.Tag == "fmt ")
                fmt = c.Body;
            else if (c.Tag == "data")
                data = c.Body;
            else if (c.Tag == "fact")
                fact = c.Body;
        }
        QCOMPARE(chunks.first().Tag, QByteArray("fmt "));
        QVERIFY(fmt.size() >= 16);
        QFETCH(int, formatTag);
        QCOMPARE(int(U16(fmt, 0)), formatTag);
        QCOMPARE(int(U16(fmt, 2)), 1); // mono
        QFETCH(int, rate);
        QCOMPARE(int(U32(fmt, 4)), rate);
        QCOMPARE(int(U16(fmt, 12)), blockAlign);
        QFETCH(int, bits);
        QCOMPARE(int(U16(fmt, 14)), bits);
        QCOMPARE(int(data.size()), dataBytes);
        if (factSamples < 0) {
            QVERIFY(fact.isEmpty());
            return;
        }
        // IMA ADPCM: the extra format bytes give the samples in each block; the "fact" chunk
        // the samples of the whole sound, which fill the last of the blocks only in part.
        QVERIFY(fmt.size() >= 20);
        QCOMPARE(int(U16(fmt, 16)), 2);
        QCOMPARE(int(U16(fmt, 18)), samplesPerBlock);
        QCOMPARE(fact.size(), 4);
        QCOMPARE(int(U32(fact, 0)), factSamples);
        const int blocks = dataBytes / blockAlign;
        QCOMPARE(blocks * blockAlign, dataBytes);
        QVERIFY(factSamples > (blocks - 1) * samplesPerBlock);
        QVERIFY(factSamples <= blocks * samplesPerBlock);
    }

    // Each sound decodes to its sample count of 16-bit PCM and is clearly audible.
    void decodes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("frames");
        QTest::newRow("ALARM1") << "ALARM1" << 22050 << 12608;
        QTest::newRow("ALARM2") << "ALARM2" << 11025 << 10234;
        QTest::newRow("ALARM3") << "ALARM3" << 22050 << 13631;
    }
    void decodes() {
        TDecodedSound sound;
        QFETCH(QString, name);
        QVERIFY(DecodeWav(Resource(name), sound));
        QCOMPARE(sound.Channels, 1);
        QFETCH(int, rate);
        QCOMPARE(sound.SampleRate, rate);
        QFETCH(int, frames);
        QCOMPARE(sound.Frames(), qint64(frames));
        const auto* s = reinterpret_cast<const qint16*>(sound.Samples.constData());
        int peak = 0;
        for (qint64 i = 0; i < sound.Frames(); ++i)
            peak = std::max(peak, std::abs(int(s[i])));
        QVERIFY2(peak > 16000, qPrintable(QStringLiteral("peak %1").arg(peak)));
    }

    void refusesWhatIsNoSound() {
        TDecodedSound sound;
        QVERIFY(!DecodeWav(QByteArray(), sound));
        QVERIFY(!DecodeWav(QByteArray("RIFF\x04\x00\x00\x00WAVE", 12), sound));
        QByteArray cut = Resource(QStringLiteral("ALARM2")).left(30);
        QVERIFY(!DecodeWav(cut, sound));
    }

    // This test runs with an audio server address that leads nowhere.
    void cannotStartWithoutAudioServer_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("ALARM1") << "ALARM1";
        QTest::newRow("ALARM3") << "ALARM3";
        QTest::newRow("missing resource") << "ALARM9";
        QTest::newRow("empty name") << "";
    }
    void cannotStartWithoutAudioServer() {
        const std::shared_ptr<ISoundOutput> output = CreateAudioSinkOutput();
        QVERIFY(output);
        QFETCH(QString, name);
        QVERIFY(!output->Play(name));
        QVERIFY(!output->Play(QStringLiteral("ALARM2"))); // and again, from the cache
    }
};

QTEST_MAIN(TestSounds)
#include "tst_Sounds.moc"
