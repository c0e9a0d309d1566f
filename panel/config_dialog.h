// TFTavenorConfig: the configuration dialog of the settings the panel shares with
// the service (Quenvar.ini, through the data module's TIniFile). It validates
// every box before it writes any key: after a refusal nothing is written, the
// dialog stays open with its edits and no test mail is sent. The No-IP update and
// the mail autoconfiguration run on a worker thread while the dialog waits in a
// local event loop with its controls disabled, so it keeps painting and cannot
// start a second request.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "panel/ajustes_panel.h"

class IOpener;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TCorreoPanel;
class TIPPublicaPanel;
class TTavenorServerData;

class TFTavenorConfig : public QDialog {
  Q_OBJECT

 public:
  // The arguments must outlive the dialog.
  TFTavenorConfig(TTavenorServerData& datos, TCorreoPanel& correo, TIPPublicaPanel& ipPublica,
                  QWidget* parent = nullptr);

  void LeerConfiguracion();
  // Validates, then writes every key; false (with the refusal shown) when a box
  // holds a value that may not be saved.
  bool GuardarConfiguracion();
  bool Modificado() const { return FModificado; }

  // Runs `trabajo` on a worker thread while the dialog waits, painting, with its
  // controls disabled and the hourglass cursor.
  void EsperarTrabajo(const std::function<void()>& trabajo);

  QTreeWidget* tvOpciones;
  QGroupBox* pnGeneral;
  QGroupBox* pnCorreo;
  QGroupBox* pnNoIp;
  QLineEdit *edHttpPort, *edMaxMBDoc, *edMaxMem, *edNumClientes, *edNumArticulos, *edNumDocumentos, *edNumItems;
  QCheckBox* cbhttps;
  QCheckBox *cbEnvioMail, *cbMostrarNombreComercial, *cbTLS, *cbAutenticacion;
  QLineEdit* edCantidadRepeticion;
  QComboBox *cbMedidaRepeticion, *cbVersionSSL;
  QLineEdit *edDestinatarios, *edRemitente, *edDirRemitente, *edSMTP, *edPuerto, *edUsuario, *edPassword;
  QPushButton *btSMTPAutoconfig, *btProbar;
  QLabel* lbSMTPEstado;
  QCheckBox* cbnoip;
  QLineEdit *ednoipHost, *ednoipUsuario, *ednoipPassword;
  QPushButton* btnoip;
  QAction *acAccept, *acCancel, *acRefresh;
  QPushButton *btAceptar, *btCancelar;

 private:
  QWidget* PaginaGeneral();
  QWidget* PaginaCorreo();
  QWidget* PaginaNoIp();
  TAjustesPanel Ajustes() const;
  void Modificar();
  void tvOpcionesChange();
  void cbTLSClick();
  void btProbarClick();
  void btnoipClick();
  void btSMTPAutoconfigClick();
  void MostrarIPPublica(const std::string& ip);

  TTavenorServerData& FDatos;
  TCorreoPanel& FCorreo;
  TIPPublicaPanel& FIPPublica;
  bool FModificado = false;
  bool FCargando = false;
  int FSSLLeido = 3;
  int FMedidaLeida = 0;
};
