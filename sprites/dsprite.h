#pragma once
// Frame collections, the animated bitmap-list control and sprites
// (bitmaps.cpp, bitmaplist.cpp and dsprite.cpp).
//
//  - TdBitmaps: an ordered list of named frames (QImage copies) with its own
//    binary stream format, the form in which every animated control's frames
//    are stored (see SaveToStream for the layout).
//  - TdBitmapList: a control that shows one frame at a time and, while
//    Active, steps through the frames on its own timer. Drawing frame 0 or
//    the last frame sets LimitSwitchRev / LimitSwitchFwd, which the plant
//    models read as the end positions of pneumatic cylinders.
//  - TdSprite: a TdBitmapList that can instead be drawn by its TdSpriteObj
//    onto the surface of another sprite, its Background, stacked by ZOrder,
//    with position-change and collision notifications.
//
// Every control draws into an image of its own (its drawing surface); the
// Qt paint event only copies that image to the screen. So frame stepping,
// the end-position flags and the sprite engine work the same while a window
// is hidden, and tests drive them by calling AnimationTick, DrawBitmap,
// Paint and the sprite operations directly.
//
// Errors (a bad stream, an index outside the list) are thrown as TdError.
// Nothing that runs from a timer or a paint event throws.

#include "colour.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>

class QIODevice;
class QTimer;

namespace sprites {

// A refused operation: stream format errors ("Invalid file format", short
// data, bad bitmaps), file open errors, list index errors, bad names.
class TdError : public std::runtime_error {
public:
    explicit TdError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Thrown by Items and DrawBitmap for an index outside 0 .. Count-1.
class TdIndexError : public TdError {
public:
    explicit TdIndexError(int index);
};

class TdPersistent;

// The view-definition side of a persistent object: the object declares its
// stored values here (DefineProperties); a writer collects them, a reader
// hands their bytes back.
class TdFiler {
public:
    virtual ~TdFiler() = default;
    using Reader = std::function<void(QIODevice&)>;
    using Writer = std::function<void(QIODevice&)>;
    // hasData false: the value is not written at all.
    virtual void DefineBinaryProperty(const QString& name, const Reader& read, const Writer& write,
                                      bool hasData) = 0;
};

// Collects the stored binary values of an object, by name.
class TdValueWriter : public TdFiler {
public:
    void DefineBinaryProperty(const QString& name, const Reader& read, const Writer& write,
                              bool hasData) override;
    QList<QPair<QString, QByteArray>> values;
};

// Feeds stored values back into an object's readers. Values the object
// does not declare are ignored. Errors of a reader propagate.
class TdValueReader : public TdFiler {
public:
    explicit TdValueReader(QList<QPair<QString, QByteArray>> v) : values(std::move(v)) {}
    void DefineBinaryProperty(const QString& name, const Reader& read, const Writer& write,
                              bool hasData) override;
    QList<QPair<QString, QByteArray>> values;
};

// Update brackets and one change listener.
class TdPersistent {
public:
    TdPersistent() = default;
    TdPersistent(const TdPersistent&) = delete;
    TdPersistent& operator=(const TdPersistent&) = delete;
    virtual ~TdPersistent() = default;

    using ChangeEvent = std::function<void(TdPersistent* sender)>;

    void BeginUpdate() { ++m_updateCount; }
    // Closes one bracket (never below 0), then Changed.
    void EndUpdate();
    // Notifies the listener unless a bracket is open.
    void Changed();
    int UpdateCount() const { return m_updateCount; }
    ChangeEvent OnChange;

    // Copy-to: fills dest from this object; false when this kind of object
    // cannot be copied to dest.
    virtual bool AssignTo(TdPersistent* dest) const;
    // Declares the object's stored values.
    virtual void DefineProperties(TdFiler& filer);
    // Copies from source; what it accepts is up to the class.
    virtual void Assign(const TdPersistent* source);

private:
    int m_updateCount = 0;
};

// Keeps an update bracket open for a scope, closing it on every path.
class TdUpdateBracket {
public:
    explicit TdUpdateBracket(TdPersistent& p) : m_p(p) { m_p.BeginUpdate(); }
    ~TdUpdateBracket() { m_p.EndUpdate(); }
    TdUpdateBracket(const TdUpdateBracket&) = delete;
    TdUpdateBracket& operator=(const TdUpdateBracket&) = delete;

private:
    TdPersistent& m_p;
};

// An ordered list of named frames. Frames are the collection's own copies.
//
// Stream format (all integers 32-bit little-endian, no padding):
//   signature 0x00123123 (23 31 12 00), frame count N, then N records of
//   name length L (name bytes + 1, 1..256), the name's 8-bit characters and
//   a zero byte, and one complete BMP file image (see platform/bmp.h).
class TdBitmaps : public TdPersistent {
public:
    static constexpr quint32 Signature = 0x00123123;
    static constexpr int MaxNameLength = 255;

    TdBitmaps() = default;
    ~TdBitmaps() override;

    int Count() const { return int(m_frames.size()); }
    // The frame at index; TdIndexError outside 0 .. Count-1.
    const QImage& Items(int index) const;
    const QStringList& Names() const { return m_names; }

    // Appends a copy of the bitmap under the name, calls Changed and returns
    // the new index. Refuses (TdError) a name of more than 255 characters,
    // one with a zero character or one that is not 8-bit (Latin-1).
    int Add(const QString& name, const QImage& bitmap);
    void Clear();
    // nullptr: Clear. Another TdBitmaps: becomes a copy of it, frames and
    // names in order. This collection itself, or any other kind: nothing.
    void Assign(const TdPersistent* source) override;
    // The stored value "Bitmaps", written only when Count > 0.
    void DefineProperties(TdFiler& filer) override;

    // Appends the frames of one collection stream read from the device's
    // current position. Throws TdError; frames added before an error stay.
    void LoadFromStream(QIODevice& stream);
    // Writes the whole collection as one stream. Throws TdError when the
    // device refuses bytes.
    void SaveToStream(QIODevice& stream) const;
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;
    // The stored value's reader and writer: Clear then LoadFromStream, and
    // SaveToStream, each inside an update bracket.
    void ReadData(QIODevice& stream);
    void WriteData(QIODevice& stream);

    // Convenience for tests and tools: the collection as stream bytes, and
    // a read from bytes (appending, as LoadFromStream).
    QByteArray toStreamBytes() const;
    void loadFromBytes(const QByteArray& bytes);

private:
    QList<QImage> m_frames;
    QStringList m_names;
};

class TdBitmapList;
class TdSprite;
class TdSpriteObj;

// A control that shows one frame of its collection and animates through it.
class TdBitmapList : public QWidget {
    Q_OBJECT
public:
    explicit TdBitmapList(QWidget* parent = nullptr);
    ~TdBitmapList() override;

    using NotifyEvent = std::function<void(QObject* sender)>;

    // --- published properties
    bool Active() const { return m_active; }
    void SetActive(bool value);
    quint32 Interval() const { return m_interval; }
    void SetInterval(quint32 ms);
    int BitmapIndex() const { return m_bitmapIndex; }
    // Only a value different from the current one, 0 .. Count-1, is taken;
    // it is drawn at once. Anything else (negative values included) is
    // ignored.
    void SetBitmapIndex(int index);
    TdBitmaps& Bitmaps() { return m_bitmaps; }
    const TdBitmaps& Bitmaps() const { return m_bitmaps; }
    void SetBitmaps(const TdBitmaps& source) { m_bitmaps.Assign(&source); }
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool value);
    bool PlayLoop() const { return m_playLoop; }
    void SetPlayLoop(bool value);
    bool PlayReverseOrder() const { return m_playReverseOrder; }
    void SetPlayReverseOrder(bool value);
    bool LimitSwitchFwd() const { return m_limitSwitchFwd; }
    void SetLimitSwitchFwd(bool value);
    bool LimitSwitchRev() const { return m_limitSwitchRev; }
    void SetLimitSwitchRev(bool value);
    NotifyEvent OnMouseEnter;
    NotifyEvent OnMouseLeave;

    // --- inherited settings of the classic control
    platform::TColor Color() const { return m_color; }
    void SetColor(platform::TColor c);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value);
    // True unless the control was explicitly hidden.
    bool Visible() const;
    void SetVisible(bool value) { setVisible(value); }
    int Left() const { return x(); }
    int Top() const { return y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
    void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
    void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
    void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
    // With AutoSize on and frames present, the size becomes the current
    // frame's size whatever is asked.
    void SetBounds(int left, int top, int width, int height);
    // The auto-size answer: the size of the frame at BitmapIndex.
    bool CanAutoSize(int* width, int* height) const;

    // --- operations
    // Draws frame index onto the surface at (0, 0), only the frame's
    // rectangle, and sets the end-position flags. TdIndexError outside the
    // list, before anything is drawn.
    virtual void DrawBitmap(int index);
    // The frame the last DrawBitmap drew (-1: none yet); repaints show it.
    int DrawnIndex() const { return m_drawnIndex; }
    // One timer step: draw the current frame, then advance the index.
    void AnimationTick();
    // The collection changed: size to the largest frame, clamp the index.
    void BitmapsChanged();
    // What a paint request does to the surface (the paint event calls it,
    // then copies the surface to the screen).
    virtual void Paint();
    // The after-load step; the base only passes on.
    virtual void Loaded() {}
    // Copy-to another control; false when the target is of another kind.
    virtual bool AssignTo(QObject* dest) const;
    virtual void MouseEnter();
    virtual void MouseLeave();

    // The drawing surface (Width x Height, RGB32).
    const QImage& Surface() const { return m_surface; }
    QImage& SurfaceForDrawing();
    // The timer while Active (nullptr otherwise). A resting animation (at
    // the end of its frames, not looping) parks its timer; anything that
    // could make a step change something again restarts it in its old phase.
    QTimer* Timer() const { return m_active ? m_timer : nullptr; }
    bool Parked() const { return m_parked; }
    // Frame steps come from a simulated clock that calls AnimationTick at
    // each control's interval (simtime/): the controls' own timers are not
    // started. Off by default.
    static void SetClockDriven(bool on) { s_clockDriven = on; }
    static bool ClockDriven() { return s_clockDriven; }
    // Asks for the surface (or part of it) to be shown again; no-op inside
    // Paint, and for hidden controls.
    void Invalidate(const QRect& r = QRect());

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    // Fills the whole surface with Color.
    void fillSurface();
    bool inPaint() const { return m_inPaint; }

private:
    void applyTimer();
    // A step now would only draw the frame already shown and set the flags
    // to what they are.
    bool resting() const;
    void unpark();
    // Only the drawing of DrawBitmap: no flags, no record of the frame.
    void drawFrame(int index);

    QTimer* m_timer = nullptr;
    bool m_active = false;
    quint32 m_interval = 150;
    int m_bitmapIndex = 0;
    int m_drawnIndex = -1;
    // The surface shows frame m_drawnIndex as DrawBitmap drew it, untouched
    // since (any request for the surface for drawing clears it).
    bool m_surfaceCurrent = false;
    // The timer's phase: steps fall on multiples of the interval from here.
    QElapsedTimer m_phase;
    bool m_parked = false;
    // The next timeout is the first after parking: go back to the interval.
    bool m_realign = false;
    TdBitmaps m_bitmaps;
    bool m_transparent = false;
    bool m_playLoop = true;
    bool m_playReverseOrder = false;
    bool m_limitSwitchFwd = false;
    bool m_limitSwitchRev = false;
    platform::TColor m_color = platform::clBtnFace;
    bool m_autoSize = true;
    QImage m_surface;
    bool m_inPaint = false;
    static inline bool s_clockDriven = false;
};

// One entry of a sprite object's Followers list.
struct TdFollower {
    TdSpriteObj* follower;
    // bit 0: follow horizontal moves, bit 1: vertical moves.
    int mode;
    friend bool operator==(const TdFollower&, const TdFollower&) = default;
};

// The sprite-engine object of a sprite: draws the sprite's frame on the
// surface of its host (the background sprite).
class TdSpriteObj {
public:
    static constexpr int NoPos = -999999;
    explicit TdSpriteObj(TdSprite* sprite);
    ~TdSpriteObj();
    TdSpriteObj(const TdSpriteObj&) = delete;
    TdSpriteObj& operator=(const TdSpriteObj&) = delete;

    TdSprite* Sprite;
    bool Shown = false;
    QImage Source; // the frame shown (shares the collection's pixels)
    QImage Image;  // Source with its transparent pixels black (RGB32)
    QImage Mask;   // white where Source is transparent, black elsewhere
    QImage Buffer; // composition area
    QImage Under;  // clean background under the sprite; restore scratch
    int Y = NoPos;
    int X = NoPos;
    TdSprite* Host = nullptr;
    int ZOrder = 0;
    QList<TdFollower> Followers;
    int OldX = NoPos;
    int OldY = NoPos;
    std::function<void(int oldX, int oldY, int newX, int newY)> OnChangePos;
    std::function<void(TdSpriteObj* obj, TdSpriteObj* other)> OnCollision;
    // Diagnostic: told each background rectangle RestoreArea repaints.
    std::function<void(const QRect& area)> OnRestoreArea;
    int Width = 0;
    int Height = 0;

    QRect Rect() const { return QRect(X, Y, Width, Height); }

    void SetImage(const QImage& frame);
    void MoveTo(int nx, int ny);
    void SetPos(int nx, int ny);
    void Render();
    void RestoreArea(int sx, int sy, int w, int h, int x, int y);
    void MoveFollowers();

    // Followers: the only way entries are added. A follower that is
    // already listed gets the new mode; mode 0 keeps it listed but still.
    // Refused (false): itself, nullptr, or a follower that (directly or
    // through its own followers) leads this object, which would make moves
    // recurse for ever. Entries are removed by RemoveFollower or when the
    // follower is destroyed; followers are never owned.
    bool AddFollower(TdSpriteObj* follower, int mode);
    void RemoveFollower(TdSpriteObj* follower);

    // Ascending ZOrder comparison for sorting sprite lists.
    static int CompareZOrder(const TdSpriteObj* a, const TdSpriteObj* b);

    // Draws obj into dst at (dx, dy): dst := (dst AND Mask) XOR Image over
    // the part src of obj (in obj's coordinates), clipped to dst.
    static void Compose(QImage& dst, int dx, int dy, const TdSpriteObj& obj, const QRect& src);

private:
    bool leads(const TdSpriteObj* other) const;
    QList<TdSpriteObj*> m_leaders;
};

// An animated control that may be drawn as a sprite on another sprite.
class TdSprite : public TdBitmapList {
    Q_OBJECT
public:
    explicit TdSprite(QWidget* parent = nullptr);
    ~TdSprite() override;

    using ChangePosEvent = std::function<void(int oldX, int oldY, int newX, int newY)>;
    using CollisionEvent = std::function<void(TdSprite* sprite, TdSprite* withSprite)>;

    TdSprite* Background() const { return m_background; }
    // Attaches the sprite object to that background (nullptr: none). A
    // change of background leaves the object not shown.
    void SetBackground(TdSprite* value);
    int ZOrder() const { return m_zOrder; }
    void SetZOrder(int value);
    // With a background: the object's SetPos(Left, Top) in the background's
    // coordinates. Without: Top, then Left of the control.
    void SetPosition(int top, int left);

    TdSpriteObj* SpriteObj() const { return m_spriteObj.get(); }
    const QList<TdSpriteObj*>& SpriteList() const { return m_spriteList; }

    ChangePosEvent OnChangePos;
    NotifyEvent OnBeginPaint;
    NotifyEvent OnEndPaint;
    CollisionEvent OnCollision;

    void DrawBitmap(int index) override;
    void Paint() override;
    void Loaded() override;
    bool AssignTo(QObject* dest) const override;
    // A component is being removed: forget it if it is the background.
    void Notification(QObject* component);

    virtual void DoChangePos(int oldX, int oldY, int newX, int newY);
    virtual void DoCollision(TdSpriteObj* obj, TdSpriteObj* other);

private:
    friend class TdSpriteObj;
    void unregister(TdSpriteObj* obj);

    QList<TdSpriteObj*> m_spriteList;
    std::unique_ptr<TdSpriteObj> m_spriteObj;
    int m_zOrder = 0;
    TdSprite* m_background = nullptr;
};

// The settings a view stores for one control, applied in the order a view
// definition applies them, followed by the after-load step.
struct TdSpriteSettings {
    int left = 0, top = 0, width = 100, height = 100;
    bool active = false;
    quint32 interval = 150;
    bool transparent = false;
    // The stored value "Bitmaps": one collection stream, or empty for none.
    QByteArray bitmaps;
    int bitmapIndex = 0;
    bool playLoop = true;
    bool playReverseOrder = false;
    bool limitSwitchFwd = false;
    bool limitSwitchRev = false;
    bool autoSize = true;
    platform::TColor color = platform::clBtnFace;
    int zOrder = 0;
    bool visible = true;
    TdSprite* background = nullptr;
};

// Applies the settings and runs the after-load step. Throws TdError when the
// stored frames are bad (the collection is then empty).
void LoadSprite(TdSprite& sprite, const TdSpriteSettings& settings);

} // namespace sprites
