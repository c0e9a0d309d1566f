// TFSeleccionarDesglose: the modal dialog in which a user chooses, for one
// article and optionally one document line, a breakdown of the article and the
// quantities to take. Two layouts: one input control per property (lists of
// the values that still form a breakdown, free fields), or, for an article of
// one property of fixed values, a grid of the breakdowns' values with their
// stock where quantities are typed (or new values, with generation of
// consecutive values).
//
// The caller sets the inputs after construction, among them the company
// database and transaction the stock-at-date sums and the counter run on,
// shows the window modally and reads the result: exec() (1 accepted, 2
// cancelled), the controls in Controles and the rows of mdsValores. The window
// releases itself once control returns to the event loop. It never commits or
// rolls back: a counter taken for a lot value is the caller's to keep or undo.
// Values typed stay literal; the dialog writes none of them anywhere.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/base_form.h"
#include "desktop/tabla_memoria.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class TAlmacen;
class TArticulo;
class TConfigAlmacen;
class TConjuntoDesgloses;
class TDesglose;
class TIBDatabase;
class TIBQuery;
class TIBSQL;
class TIBTransaction;
class TLineaAlmacen;
class TLineaSeleccion;
class TStock;

class TFSeleccionarDesglose : public TFBaseForm {
 public:
  explicit TFSeleccionarDesglose(QWidget* owner = nullptr, TAppStorage* ventanas = nullptr);
  ~TFSeleccionarDesglose() override;

  // Inputs (none owned).
  TArticulo* Articulo = nullptr;
  TAlmacen* Almacen = nullptr;
  TConjuntoDesgloses* Desgloses = nullptr;
  TLineaAlmacen* Linea = nullptr;
  double CantidadLinea = 0;
  double CantidadPendiente = 0;
  bool ValoresPorContador = false;
  bool SeleccionLibre = false;
  bool NuevosValores = false;
  // The company's options (negative stock, decimals), the company database and
  // the transaction its statements run on.
  const TConfigAlmacen* Configuracion = nullptr;
  TIBDatabase* BaseDatos = nullptr;
  TIBTransaction* Transaccion = nullptr;

  // Worked out by the dialog.
  bool PermitirStockNegativo = true;
  double StockDisponible = 0;
  std::vector<QWidget*> Controles;  // the property layout's input controls, in creation order

  // Components of its own.
  QFrame* pnCabecera;
  QLabel *Label1, *LReferencia, *Label2, *LConcepto;
  QFrame* cpDesgloses;
  QFrame* pnGridValores;
  TDBGrid* dbgValores;
  QCheckBox* cbEnterNextField;
  QCheckBox* cbGenAuto;
  QFrame* pnPie;
  QGroupBox* rgOpciones;
  QLabel *LbStock, *LAlma, *LStock, *lbStockCajas, *lbRestan, *LStockTeorico;
  TTablaMemoria* mdsValores;

  int OpcionStock() const;  // rgOpciones.ItemIndex
  void SetOpcionStock(int item);

  // The text of a control of Controles as the caller reads it.
  static std::string TextoControl(const QWidget* control);

  // The handlers, public for the window's own bindings.
  void rgOpcionesClick();
  void dbgValoresExit();
  void ListaEnter(QComboBox* lista);
  void ListaExit();
  void MostrarStockSeleccion();
  void acOkUpdate() override;
  void acOkExecute() override;
  void AppMessage(QObject* receptor, QKeyEvent* tecla, bool& handled) override;

  // The grid total.
  double TotalCantidad() const;

 protected:
  void FormShow() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CargarDesgloses();
  void CrearControles();
  void RellenarRejilla();
  void RellenarListas();
  void MostrarCabecera();
  void MostrarRestante(bool restar);
  void ActualizarRestante() { MostrarRestante(true); }
  void GenerarValores();
  void Preseleccionar(const TDesglose& desglose);
  double CantidadOtrasLineas(const TDesglose& desglose) const;
  // StockDisponible of a stock row, with the box rule; step 3.4.
  void CalcularDisponible(const TDesglose& desglose, TStock& stock);
  // Stock of the breakdown at the count's date in the origin warehouse, from the
  // grouped read a fill makes once, on first need.
  double StockFecha(const TDesglose& desglose);
  bool CantidadTomada() const;
  void AplicarCajas();
  bool UsaRejilla() const;
  TIBQuery& Query();
  TIBSQL& Sql();
  std::string MascaraNumero() const;
  void ConfigurarColumnasValor(bool fecha, bool caducidad);

  std::unique_ptr<TLineaSeleccion> FLinea;  // what the rules read of Linea
  std::unique_ptr<TIBQuery> FQuery;
  std::unique_ptr<TIBSQL> FSql;
  QButtonGroup* FOpciones;
  QWidget* FNavegador;
  bool FRejillaVisible = false;
  bool FEditorFecha = false;
  bool FRellenando = false;
  std::optional<std::map<std::int32_t, double>> FStocksFecha;  // of the current fill
};
