/*
 * Declares a sample document kind in two layers and makes its saving observable.
 * TMuestraBase::Columnas gives a fragment of header columns, which TDocumentoMuestra::Declaracion
 * includes before adding its own; the side given to the constructor becomes the variant that tells
 * the two line tables apart. The line hooks record their calls in PRUEBA_TRAZA through Trazar, and
 * Comprobar can be made to refuse a document. TablasMuestra creates the tables that all of these
 * name.
 */
#include "tests/business/documents/documento_muestra.h"

#include <stdexcept>

#include "platform/rtl/clock.h"

namespace {

// Borrows the caller's statement object: it is closed first, its text is replaced, and it is
// closed again after the insert. A caller that had its own SQL in it must set that text again
// before running it.
void Trazar(TIBSQL& sql, const char* que, const TDatosLineaMuestra& l, double cantidad) {
  sql.Close();
  sql.SQL().SetText("INSERT INTO PRUEBA_TRAZA (QUE, ARTICULO, CANTIDAD) VALUES (:QUE, :ARTICULO, :CANTIDAD)");
  sql.ParamByName("QUE").SetAsString(que);
  sql.ParamByName("ARTICULO").SetAsString(l.Articulo);
  sql.ParamByName("CANTIDAD").SetAsDouble(cantidad);
  sql.ExecQuery();
  sql.Close();
}

}  // namespace

const TRegistro<TValorMuestra>& TValorMuestra::Declaracion() {
  using D = TDatosValorMuestra;
  // PRUEBA_VAL has no variant, so the values of sales lines and of purchase lines share this one
  // table.
  static const auto d = TRegistro<TValorMuestra>({.nombre = "Valor de muestra"}, "PRUEBA_VAL")
                            .ClaveEntera("NUM_VAL", &D::NumVal).Json("num_val", TTipoValorJSON::Entero)
                            .Texto("VALOR", &D::Valor).Json("valor", TTipoValorJSON::Texto);
  return d;
}

const TRegistro<TLineaMuestra>& TLineaMuestra::Declaracion() {
  using D = TDatosLineaMuestra;
  using L = TLadoMuestra;
  static const auto d =
      TRegistro<TLineaMuestra>({.nombre = "Línea de muestra"}, {{L::Venta, "PRUEBA_LIN_V"}, {L::Compra, "PRUEBA_LIN_C"}})
          .ClaveEntera("NUM_LIN", &D::NumLin).Json("num_lin", TTipoValorJSON::Entero)
          .Texto("ARTICULO", &D::Articulo).Json("articulo", TTipoValorJSON::Texto)
          .Doble("CANTIDAD", &D::Cantidad).Json("cantidad", TTipoValorJSON::Decimal)
          .Doble("FACTOR", &D::Factor).Como(L::Compra, "FACTORC").Json("factor", TTipoValorJSON::Decimal)
          .Texto("NOTA", &D::Nota).Solo(L::Venta).Json("nota", TTipoValorJSON::Texto)
          .Hijas(&TLineaMuestra::Valores, "NUM_VAL").Json("valores")
          .Vinculadas("PRUEBA_REF", {"TIPO_", "SERIE_", "NUMERO_", "NUM_LIN"})
          .Vinculadas("PRUEBA_REF", {"TIPO_REF", "SERIE_REF", "NUMERO_REF", "NUM_LIN_REF"}, "ES_REF = 'S'");
  return d;
}

// Changes no stock, it just leaves a trace: a quantity of 4 with signo -1 is recorded as -4, so
// the direction of the movement can be read from the row.
void TLineaMuestra::MoverStock(TIBSQL& sql, int signo) { Trazar(sql, "stock", FDatos, signo * FDatos.Cantidad); }

// The quantity is recorded as the line holds it in memory, with no sign applied.
void TLineaMuestra::AntesDeEliminar(TIBSQL& sql) { Trazar(sql, "eliminada", FDatos, FDatos.Cantidad); }

const TRegistro<TMuestraBase>& TMuestraBase::Columnas() {
  using D = TDatosMuestraBase;
  // A fragment carries neither title nor table, since the kind that includes it supplies both. The
  // group stands for BASE1 to BASE3, whose count must match the three elements of Bases.
  static const auto f =
      TRegistro<TMuestraBase>::Fragmento()
          .ClaveEntera("TIPO_", &D::Tipo).Json("tipo_", TTipoValorJSON::Entero)
          .ClaveEntera("SERIE_", [](auto& d) -> auto& { return d.GetSerie().Datos().Serie; })
          .Json("serie_", TTipoValorJSON::EnteroTexto)
          .ClaveEntera("NUMERO_", &D::Numero).Json("numero_", TTipoValorJSON::EnteroTexto)
          .FechaHora("FECHA", &D::Fecha).Json("fecha", TTipoValorJSON::FechaHora)
          .Grupo("BASE", 1, 3, &D::Bases).Json("base", TTipoValorJSON::Decimal)
          .Doble("IMPORTETOTAL", &D::ImporteTotal).Json("importetotal", TTipoValorJSON::Decimal);
  return f;
}

const TRegistroDocumento<TDocumentoMuestra>& TDocumentoMuestra::Declaracion() {
  using D = TDatosMuestra;
  // The included fragment brings TIPO_, SERIE_ and NUMERO_, the columns by which Lineas ties lines
  // to their document. Gemelo is nested like the document itself: NOMBRE on the header, ARTICULO
  // on the lines, VALOR on their values. It keeps addresses of the other registries, which stay
  // valid because those are static objects completed before this one and so destroyed after it.
  static const auto d = TRegistroDocumento<TDocumentoMuestra>({.nombre = "Documento de muestra"}, "PRUEBA_DOC")
                            .Incluir(TMuestraBase::Columnas())
                            .Texto("NOMBRE", &D::Nombre).Json("nombre", TTipoValorJSON::Texto).Entrada("nombre_cliente")
                            .Fecha("ENTREGA", &D::Entrega).Json("entrega", TTipoValorJSON::Fecha)
                            .Numerada({.contador = TContadorSerie::SigOrdenReparacion})
                            .Lineas(&TDocumentoMuestra::Lineas, {"TIPO_", "SERIE_", "NUMERO_"}, "NUM_LIN")
                            .Json("lineas")
                            .Gemelo("FECHA", "NUMERO_",
                                    {.columnas = {"NOMBRE"},
                                     .listas = {{.item = &TLineaMuestra::Declaracion(),
                                                 .gemelo = {.columnas = {"ARTICULO"},
                                                            .listas = {{.item = &TValorMuestra::Declaracion(),
                                                                        .gemelo = {.columnas = {"VALOR"}}}}}}}});
  return d;
}

TDocumentoMuestra::TDocumentoMuestra(TLadoMuestra lado) : FLado(lado) {
  Datos().Tipo = kTipo;
  Datos().Fecha = RelojActual().Now();
  SetClassName("TDocumentoMuestra");
  CrearFicheros("PRUEBA_FICHERO");
}

// Series 1 and number 5 give "Documento de muestra 1/5".
std::string TDocumentoMuestra::GetDescripcion() const {
  return "Documento de muestra " + std::to_string(GetSerie().Datos().Serie) + "/" + std::to_string(Datos().Numero);
}

// Ignores the save mode, so a refusal is the same for each mode; the flag stays set until the
// caller clears it.
void TDocumentoMuestra::Comprobar(TIBQuery&, TModoGuardado) {
  if (rechazar) throw std::runtime_error("Documento de muestra rechazado");
}

const std::vector<std::string>& TablasMuestra() {
  // PRUEBA_FICHERO and PRUEBA_TRAZA have no primary key, so two identical hook calls leave two
  // trace rows instead of failing. The key of PRUEBA_REF spans both ends of a link, so one line
  // may be linked to several others but not twice to the same one.
  static const std::vector<std::string> tablas = {
      "CREATE TABLE PRUEBA_DOC (TIPO_ INTEGER NOT NULL, SERIE_ INTEGER NOT NULL, NUMERO_ INTEGER NOT NULL, "
      "FECHA TIMESTAMP, BASE1 DOUBLE PRECISION, BASE2 DOUBLE PRECISION, BASE3 DOUBLE PRECISION, "
      "IMPORTETOTAL VARCHAR(30), NOMBRE VARCHAR(40), ENTREGA DATE, "
      "CONSTRAINT PK_PRUEBA_DOC PRIMARY KEY (TIPO_, SERIE_, NUMERO_))",
      "CREATE TABLE PRUEBA_LIN_V (TIPO_ INTEGER NOT NULL, SERIE_ INTEGER NOT NULL, NUMERO_ INTEGER NOT NULL, "
      "NUM_LIN INTEGER NOT NULL, ARTICULO VARCHAR(10), CANTIDAD VARCHAR(30), FACTOR DOUBLE PRECISION, "
      "NOTA VARCHAR(40), CONSTRAINT PK_PRUEBA_LIN_V PRIMARY KEY (TIPO_, SERIE_, NUMERO_, NUM_LIN))",
      "CREATE TABLE PRUEBA_LIN_C (TIPO_ INTEGER NOT NULL, SERIE_ INTEGER NOT NULL, NUMERO_ INTEGER NOT NULL, "
      "NUM_LIN INTEGER NOT NULL, ARTICULO VARCHAR(10), CANTIDAD DOUBLE PRECISION, FACTORC DOUBLE PRECISION, "
      "CONSTRAINT PK_PRUEBA_LIN_C PRIMARY KEY (TIPO_, SERIE_, NUMERO_, NUM_LIN))",
      "CREATE TABLE PRUEBA_VAL (TIPO_ INTEGER NOT NULL, SERIE_ INTEGER NOT NULL, NUMERO_ INTEGER NOT NULL, "
      "NUM_LIN INTEGER NOT NULL, NUM_VAL INTEGER NOT NULL, VALOR VARCHAR(20), "
      "CONSTRAINT PK_PRUEBA_VAL PRIMARY KEY (TIPO_, SERIE_, NUMERO_, NUM_LIN, NUM_VAL))",
      "CREATE TABLE PRUEBA_REF (TIPO_ INTEGER NOT NULL, SERIE_ INTEGER NOT NULL, NUMERO_ INTEGER NOT NULL, "
      "NUM_LIN INTEGER NOT NULL, TIPO_REF INTEGER NOT NULL, SERIE_REF INTEGER NOT NULL, NUMERO_REF INTEGER NOT NULL, "
      "NUM_LIN_REF INTEGER NOT NULL, ES_REF CHAR(1), "
      "CONSTRAINT PK_PRUEBA_REF PRIMARY KEY (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, "
      "NUM_LIN_REF))",
      "CREATE TABLE PRUEBA_FICHERO (TIPO_ INTEGER NOT NULL, SERIE_ INTEGER NOT NULL, NUMERO_ INTEGER NOT NULL, "
      "DESCRIPCION VARCHAR(100), PATH VARCHAR(250), DOCUMENTO BLOB SUB_TYPE 0, FECHA TIMESTAMP)",
      "CREATE TABLE PRUEBA_TRAZA (QUE VARCHAR(20), ARTICULO VARCHAR(10), CANTIDAD DOUBLE PRECISION)",
  };
  return tablas;
}
