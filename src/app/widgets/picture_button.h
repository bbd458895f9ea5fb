#pragma once
// A clickable picture (the panel pictures About, Configuration, Broadcasting, Sound): sized to its
// picture, never takes the focus, the pointing-hand cursor over it.
#include <QImage>
#include <QWidget>

namespace kelvari {

class PictureButton : public QWidget {
    Q_OBJECT
  public:
    // `draw` gives the picture at a device pixel ratio, so it is redrawn sharp on any screen;
    // it is first asked when the button is painted.
    using Painter = QImage (*)(qreal dpr);
    PictureButton(Painter draw, QSize size, QWidget* parent = nullptr);

    QSize sizeHint() const override { return size_; }

  signals:
    // Left button pressed and released on the picture.
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    Painter draw_;
    QSize size_;
    bool armed_ = false;
};

// The panel pictures.
PictureButton* makeAboutPicture(QWidget* parent);          // the information panel
PictureButton* makeConfigurationPicture(QWidget* parent);  // the properties panel
PictureButton* makeBroadcastingPicture(QWidget* parent);   // the station editor
PictureButton* makeSoundPicture(QWidget* parent);          // the sound panel

}  // namespace kelvari
