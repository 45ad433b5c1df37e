#pragma once
// A reference of the spraying line's plant step, written from the plant's
// rules rather than from the field's code: tank arithmetic, the chain path
// as a distance from the entry corner, workpiece sizes per frame, and the
// same sequence of random draws (loading first, then five level switches).
// A trace runs the field and the reference side by side from one script
// and reports the first tick at which they differ.

#include "field.h"
#include "fieldsprite.h"
#include "global.h"
#include "plantrandom.h"

#include <QPoint>
#include <QStringList>
#include <map>

namespace linetest {

// Deliberate deviations of the reference, to prove a trace notices them.
enum class Fault { None, RayEdgeExclusive, TransferFrom20, SwitchesSwapped };

struct Reference {
    static constexpr int L = 460, T = 56, W = 360, H = 125, R = L + W, B = T + H;
    static constexpr int P = 2 * W + 2 * H;
    static constexpr int FrameW[4] = {9, 96, 48, 32};
    static constexpr int FrameH[4] = {9, 16, 16, 16};

    explicit Reference(std::uint64_t seed, Fault f = Fault::None) : rnd(seed), fault(f) {
        for (int i = 0; i < 6; ++i)
            k[i] = i * (P / 6);
    }

    PlantRandom rnd;
    Fault fault;
    int t1 = 0, t2 = 0;
    int k[6] = {};
    int frame[6] = {};
    int item = 4;
    std::uint8_t e6 = 0, e7 = 0;

    static QPoint point(int dist) {
        const int d = dist % P;
        if (d <= W)
            return {R - d, T};
        if (d <= W + H)
            return {L, T + d - W};
        if (d <= 2 * W + H)
            return {L + d - W - H, B};
        return {R, B - (d - 2 * W - H)};
    }

    bool covers(int y, int x) const {
        for (int i = 0; i < 6; ++i) {
            const QPoint p = point(k[i]);
            const int w = FrameW[frame[i]];
            const int left = p.x() - w / 2;
            const bool right = fault == Fault::RayEdgeExclusive ? left + w > x : left + w >= x;
            if (p.y() == y && frame[i] != 0 && left <= x && right)
                return true;
        }
        return false;
    }

    void step(const global::ProcessImage& out, bool power, std::uint8_t eb0) {
        auto a = [&](int byteNo, int bitNo) { return (out[std::size_t(byteNo)] >> bitNo) & 1; };
        auto tripped = [&](int bitNo) { return (eb0 >> bitNo) & 1; };
        const int transferMin = fault == Fault::TransferFrom20 ? 19 : 20;
        if (a(12, 1) && power && !tripped(2) && t1 > transferMin) {
            t2 = std::min(t2 + 20, 30000);
            t1 = std::max(t1 - 20, 0);
        }
        if (a(12, 6) && power && !tripped(7)) {
            for (int i = 0; i < 6; ++i) {
                if (k[i] % P == 0) {
                    if (item >= 0 && item <= 3)
                        frame[i] = item;
                    else if (item == 4)
                        frame[i] = rnd.below(4);
                }
                k[i] = (k[i] + 1) % P;
            }
        }
        if (a(13, 0) && power)
            t1 = std::min(t1 + 5, 10000);
        if (a(13, 1) && power)
            t1 = std::min(t1 + 5, 10000);
        const bool pump = a(12, 3) && power && !tripped(4);
        if (a(13, 2) && pump && t2 > 0)
            --t2;
        if (a(13, 3) && pump && t2 > 0)
            --t2;
        e6 = e7 = 0;
        e6 |= covers(T, 612) << 5;
        e6 |= covers(T, 564) << 6;
        e6 |= covers(B, 560) << 7;
        e7 |= covers(B, 608);
        const int minBit = fault == Fault::SwitchesSwapped ? 4 : 2;
        const int refillBit = fault == Fault::SwitchesSwapped ? 2 : 4;
        const struct {
            int level, threshold, bit;
        } switches[] = {
            {t1, 500, 0}, {t1, 8800, 1}, {t2, 600, minBit}, {t2, 17400, refillBit}, {t2, 27000, 3}};
        for (const auto& s : switches)
            if (s.level + rnd.below(200) > s.threshold)
                e6 |= std::uint8_t(1 << s.bit);
    }
};

// "0:AB12=40 P=1 I=1 T1=10000;300:EB0=80" -> tick -> assignments (hex
// values for AB/EB, decimal for levels and the item). Values persist.
using Script = std::map<int, QStringList>;
inline Script parseScript(const QString& text) {
    Script s;
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts))
        s[part.section(u':', 0, 0).toInt()] = part.section(u':', 1).split(u' ', Qt::SkipEmptyParts);
    return s;
}

inline void apply(const QStringList& assignments, TfrmField& field, Reference& ref) {
    for (const QString& a : assignments) {
        const QString key = a.section(u'=', 0, 0);
        const QString value = a.section(u'=', 1);
        if (key == u"P")
            global::PowerOn = value != u"0";
        else if (key.startsWith(u"AB"))
            global::OutputImage[std::size_t(key.mid(2).toInt())] =
                std::uint8_t(value.toInt(nullptr, 16));
        else if (key == u"EB0")
            global::InputImage[0] = std::uint8_t(value.toInt(nullptr, 16));
        else if (key == u"I") {
            field.SetFormingLineItem(value.toInt());
            ref.item = value.toInt();
        } else if (key == u"T1") {
            field.SetTank1Level(value.toInt());
            ref.t1 = value.toInt();
        } else if (key == u"T2") {
            field.SetTank2Level(value.toInt());
            ref.t2 = value.toInt();
        } else {
            qFatal("bad script item %s", qPrintable(a));
        }
    }
}

inline QString fieldState(const TfrmField& f) {
    QString s = QStringLiteral("T1=%1 T2=%2 E6=%3 E7=%4 parts=")
                    .arg(f.Tank1Level())
                    .arg(f.Tank2Level())
                    .arg(global::InputImage[6], 2, 16, QLatin1Char('0'))
                    .arg(global::InputImage[7], 2, 16, QLatin1Char('0'));
    for (int i = 0; i < TfrmField::CarrierCount; ++i)
        s += QStringLiteral("(%1,%2)%3 ")
                 .arg(f.PartPos(i).x())
                 .arg(f.PartPos(i).y())
                 .arg(f.Carrier(i)->BitmapIndex());
    return s.trimmed();
}

inline QString refState(const Reference& r) {
    QString s = QStringLiteral("T1=%1 T2=%2 E6=%3 E7=%4 parts=")
                    .arg(r.t1)
                    .arg(r.t2)
                    .arg(r.e6, 2, 16, QLatin1Char('0'))
                    .arg(r.e7, 2, 16, QLatin1Char('0'));
    for (int i = 0; i < 6; ++i) {
        const QPoint p = Reference::point(r.k[i]);
        s += QStringLiteral("(%1,%2)%3 ").arg(p.x()).arg(p.y()).arg(r.frame[i]);
    }
    return s.trimmed();
}

struct TraceResult {
    int firstDiff = -1; // tick, or -1 when field and reference agree throughout
    QString field, reference;
};

// Runs `ticks` plant steps of the field and the reference from the script,
// both seeded alike, and compares their states after every step.
inline TraceResult runTrace(TfrmField& field, const QString& script, int ticks, std::uint64_t seed,
                            Fault fault = Fault::None) {
    field.Random().Seed(seed);
    Reference ref(seed, fault);
    const Script s = parseScript(script);
    TraceResult result;
    for (int tick = 0; tick < ticks; ++tick) {
        if (auto it = s.find(tick); it != s.end())
            apply(it->second, field, ref);
        field.UpdatePlant();
        ref.step(global::OutputImage, global::PowerOn, global::InputImage[0]);
        const QString f = fieldState(field), r = refState(ref);
        if (f != r) {
            result = {tick, f, r};
            return result;
        }
    }
    return result;
}

} // namespace linetest
