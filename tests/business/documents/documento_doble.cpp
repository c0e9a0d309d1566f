/*
 * Binds a document kind with articles, values and payments to four tables of its own. Each
 * Declaracion builds, on its first call, one shared registry that pairs a column with a data
 * member and a JSON name. The registries nest as the table keys do: the document reaches articles
 * through Lineas and payments through Detalle, and an article reaches its values through Hijas.
 * TablasDoble holds the matching CREATE TABLE statements, so a stored column has to be renamed or
 * retyped in both places.
 */
#include "tests/business/documents/documento_doble.h"

#include "business/core/pagina_objetos.h"
#include "platform/rtl/clock.h"

const TRegistro<TValorDoble>& TValorDoble::Declaracion() {
  using D = TDatosValorDoble;
  // Of the five key columns of PRUEBA2_VAL the record holds just NUM_VAL; the other four identify
  // the document and the article line that own the value.
  static const auto d = TRegistro<TValorDoble>({.nombre = "Valor doble"}, "PRUEBA2_VAL")
                            .ClaveEntera("NUM_VAL", &D::NumVal).Json("num_val", TTipoValorJSON::Entero)
                            .Texto("VALOR", &D::Valor).Json("valor", TTipoValorJSON::Texto);
  return d;
}

const TRegistro<TArticuloDoble>& TArticuloDoble::Declaracion() {
  using D = TDatosArticuloDoble;
  // Hijas takes the accessor, not a copy of the rows, so the values stay inside each article.
  // NUM_VAL is the column that tells apart the values of one article.
  static const auto d = TRegistro<TArticuloDoble>({.nombre = "Artículo doble"}, "PRUEBA2_ART")
                            .ClaveEntera("NUM_LIN", &D::NumLin).Json("num_lin", TTipoValorJSON::Entero)
                            .Texto("ARTICULO", &D::Articulo).Json("articulo", TTipoValorJSON::Texto)
                            .Doble("CANTIDAD", &D::Cantidad).Json("cantidad", TTipoValorJSON::Decimal)
                            .Doble("PRECIO", &D::Precio).Json("precio", TTipoValorJSON::Decimal)
                            .Doble("DESCUENTO", &D::Descuento).Json("descuento", TTipoValorJSON::Decimal)
                            .Texto("NOTA", &D::Nota).Json("nota", TTipoValorJSON::Texto)
                            .Hijas(&TArticuloDoble::Valores, "NUM_VAL").Json("valores");
  return d;
}

const TRegistro<TPagoDoble>& TPagoDoble::Declaracion() {
  using D = TDatosPagoDoble;
  // VENCE is declared with Fecha because its column is a DATE, while the document's FECHA is a
  // TIMESTAMP declared with FechaHora.
  static const auto d = TRegistro<TPagoDoble>({.nombre = "Pago doble"}, "PRUEBA2_PAGO")
                            .ClaveEntera("NUM_PAGO", &D::NumPago).Json("num_pago", TTipoValorJSON::Entero)
                            .Texto("FORMA", &D::Forma).Json("forma", TTipoValorJSON::Texto)
                            .Doble("IMPORTE", &D::Importe).Json("importe", TTipoValorJSON::Decimal)
                            .Fecha("VENCE", &D::Vence).Json("vence", TTipoValorJSON::Fecha);
  return d;
}

const TRegistroDocumento<TDocumentoDoble>& TDocumentoDoble::Declaracion() {
  using D = TDatosDoble;
  using T = TDocumentoDoble;
  // Series and warehouse columns are reached through lambdas because their members live in other
  // objects, not in TDatosDoble. The "-> auto&" return is needed: without it a lambda would hand
  // back a copy of the member. NOMBRE_ALMACEN and DESCRIPCION_SERIE are not columns of
  // PRUEBA2_DOC, hence SoloLectura and Opcional on both.
  static const auto d =
      TRegistroDocumento<T>({.nombre = "Documento doble"}, "PRUEBA2_DOC")
          .ClaveEntera("TIPO_", &D::Tipo).Json("tipo_", TTipoValorJSON::Entero)
          .ClaveEntera("SERIE_", [](auto& t) -> auto& { return t.GetSerie().Datos().Serie; })
          .Json("serie_", TTipoValorJSON::EnteroTexto)
          .ClaveEntera("NUMERO_", &D::Numero).Json("numero_", TTipoValorJSON::EnteroTexto)
          .FechaHora("FECHA", &D::Fecha).Json("fecha", TTipoValorJSON::FechaHora)
          .Texto("ALMACEN_", [](auto& t) -> auto& { return t.GetAlmacen().Datos().Almacen; })
          .Json("almacen_", TTipoValorJSON::Texto)
          .Texto("NOMBRE", &D::Nombre).Json("nombre", TTipoValorJSON::Texto)
          .Doble("IMPORTETOTAL", &D::ImporteTotal).Json("importetotal", TTipoValorJSON::Decimal)
          .Fecha("ENTREGA", &D::Entrega).Json("entrega", TTipoValorJSON::Fecha)
          .Texto("NOMBRE_ALMACEN", [](auto& t) -> auto& { return t.GetAlmacen().Datos().Nombre; })
          .SoloLectura().Opcional().Json("nombre_almacen", TTipoValorJSON::Texto)
          .Texto("DESCRIPCION_SERIE", [](auto& t) -> auto& { return t.GetSerie().Datos().Descripcion; })
          .SoloLectura().Opcional().Json("descripcion_serie", TTipoValorJSON::Texto)
          .Numerada({.contador = TContadorSerie::SigOrdenReparacion})
          .Lineas(&T::Articulos, {"TIPO_", "SERIE_", "NUMERO_"}, "NUM_LIN").Json("articulos")
          .Detalle(&T::Pagos, {"TIPO_", "SERIE_", "NUMERO_"}, "NUM_PAGO").Json("pagos")
          .Nombra([](T& t) -> TSerie& { return t.GetSerie(); })
          .Nombra([](T& t) -> TAlmacen& { return t.GetAlmacen(); });
  return d;
}

TDocumentoDoble::TDocumentoDoble() {
  // The type is the first part of the primary key, so it is fixed here for each new document;
  // series and number are left to whoever fills the document.
  Datos().Tipo = kTipo;
  Datos().Fecha = RelojActual().Now();
  SetClassName("TDocumentoDoble");
}

const std::vector<std::string>& TablasDoble() {
  // One string is one statement: adjacent literals join, and just the comma after the closing
  // brackets separates tables, so losing it would fuse two statements. Each child key extends its
  // parent's, so value (31, 1, 5, 2, 1) belongs to article (31, 1, 5, 2). There are no foreign
  // keys, so the order of creation is free.
  static const std::vector<std::string> tablas = {
      "CREATE TABLE PRUEBA2_DOC (TIPO_ INTEGER NOT NULL, SERIE_ INTEGER NOT NULL, NUMERO_ INTEGER NOT NULL, "
      "FECHA TIMESTAMP, ALMACEN_ VARCHAR(3), NOMBRE VARCHAR(40), IMPORTETOTAL DOUBLE PRECISION, ENTREGA DATE, "
      "CONSTRAINT PK_PRUEBA2_DOC PRIMARY KEY (TIPO_, SERIE_, NUMERO_))",
      "CREATE TABLE PRUEBA2_ART (TIPO_ INTEGER NOT NULL, SERIE_ INTEGER NOT NULL, NUMERO_ INTEGER NOT NULL, "
      "NUM_LIN INTEGER NOT NULL, ARTICULO VARCHAR(10), CANTIDAD DOUBLE PRECISION, PRECIO DOUBLE PRECISION, "
      "DESCUENTO DOUBLE PRECISION, NOTA VARCHAR(40), "
      "CONSTRAINT PK_PRUEBA2_ART PRIMARY KEY (TIPO_, SERIE_, NUMERO_, NUM_LIN))",
      "CREATE TABLE PRUEBA2_VAL (TIPO_ INTEGER NOT NULL, SERIE_ INTEGER NOT NULL, NUMERO_ INTEGER NOT NULL, "
      "NUM_LIN INTEGER NOT NULL, NUM_VAL INTEGER NOT NULL, VALOR VARCHAR(20), "
      "CONSTRAINT PK_PRUEBA2_VAL PRIMARY KEY (TIPO_, SERIE_, NUMERO_, NUM_LIN, NUM_VAL))",
      "CREATE TABLE PRUEBA2_PAGO (TIPO_ INTEGER NOT NULL, SERIE_ INTEGER NOT NULL, NUMERO_ INTEGER NOT NULL, "
      "NUM_PAGO INTEGER NOT NULL, FORMA VARCHAR(10), IMPORTE DOUBLE PRECISION, VENCE DATE, "
      "CONSTRAINT PK_PRUEBA2_PAGO PRIMARY KEY (TIPO_, SERIE_, NUMERO_, NUM_PAGO))",
  };
  return tablas;
}
