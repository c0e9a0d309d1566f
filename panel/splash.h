// TFSplash: the About window. A frameless, always-on-top dialog with the panel's
// and the installed service's versions, the maker's legal notice and telephone
// from the panel's version record, and the support link. Started with "-gi" or
// "/gi" (any letter case), every showing saves its client area as "Splash.bmp"
// in the current folder.
#pragma once

#include <QDialog>
#include <string>

class IOpener;
class QLabel;
class QPushButton;
class TAppVersionInfo;

class TFSplash : public QDialog {
  Q_OBJECT

 public:
  // `servicio`: LeerVersionServicio's text ("" when unreadable). `capturar`: the
  // program was started with "-gi" or "/gi" (ConCapturaSplash).
  TFSplash(const TAppVersionInfo& version, const std::string& servicio, IOpener& opener, bool capturar,
           QWidget* parent = nullptr);

  // The modal About box, with its "Cerrar" button shown while it is open.
  void MostrarAcerca();

  std::string UrlSoporte;
  QLabel* lbGUIVersion;
  QLabel* lbSVCVersion;
  QLabel* LabelLegalCopyright;
  QLabel* LabelTelefono;
  QLabel* LabelWWW;
  QPushButton* btnCerrar;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void ColorEnlace(const char* color);

  IOpener& FOpener;
  const bool FCapturar;
};

// True when the program's arguments hold "-gi" or "/gi" in any letter case.
bool ConCapturaSplash(const QStringList& argumentos);
