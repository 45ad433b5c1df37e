#pragma once
// The PLC window: the front of an S7-300 CPU (badge, RUN and STOP LEDs) and
// sixteen byte columns of eight LEDs, EB0..EB7 from the input image and
// AB8..AB15 from the output image.
//
// Each column is a 32 x 68 bitmap owned by the window. UpdateLeds redraws a
// column only when its byte differs from the value last drawn (the change
// caches ShownInputs / ShownOutputs) or when RefreshLeds is set; painting
// only copies the bitmaps, so they stay current while the window is hidden.

#include "colour.h"
#include "panels.h"

#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class TfrmPLC : public QWidget, public PlcPanelOps {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 790;
    static constexpr int ClientHeight = 141;
    static constexpr int ByteImageWidth = 32;
    static constexpr int ByteImageHeight = 68;
    // Image background and LED fill before the first update.
    static constexpr platform::TColor ByteBackground = platform::rgb(0, 64, 64);

    explicit TfrmPLC(QWidget* parent = nullptr);

    // Draws the sixteen byte images and complements the change caches, so
    // that the first UpdateLeds draws every column. Run by the constructor.
    void FormCreate();

    // PlcPanelOps: called by the scan cycle.
    void SetRunLed(platform::TColor colour) override;
    void SetStopLed(platform::TColor colour) override;
    void UpdateLeds() override;

    platform::TColor RunLed() const { return m_runLed; }
    platform::TColor StopLed() const { return m_stopLed; }

    // The bitmap of byte n (0..15): imgEB0..imgEB7, imgAB8..imgAB15.
    const QImage& ByteImage(int n) const { return m_images.at(std::size_t(n)); }
    // Where that bitmap sits in the client area.
    static QRect ByteImageRect(int n);
    // "imgEB0" .. "imgEB7", "imgAB8" .. "imgAB15".
    static QString ByteImageName(int n);

    // The two drawing operations of the window, on a 32 x 68 bitmap.
    static void DrawByteBackground(QImage& image, int byteNo);
    static void DrawByteLeds(QImage& image, std::uint8_t value, platform::TColor on);

    // Observation point for tests and benchmarks: called with the byte
    // number each time UpdateLeds redraws a column.
    std::function<void(int byteNo)> OnColumnRedrawn;
    int ColumnRedraws() const { return m_columnRedraws; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void redrawColumn(int n, std::uint8_t value);

    std::array<QImage, 16> m_images;
    platform::TColor m_runLed = platform::clGray;
    platform::TColor m_stopLed = platform::clGray;
    int m_columnRedraws = 0;
    bool m_updatedOnce = false;
};
