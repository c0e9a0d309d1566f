// Storage of a warehouse line: its row (the declaration's statements per side),
// the rows it holds (the declared child rows, written and deleted for this one
// line), its picture, discounts, commission, rebate and e-invoice row.
#include <string>
#include <utility>

#include "business/catalogue/almacen.h"
#include "business/catalogue/desglose.h"
#include "business/core/avisos.h"
#include "business/core/bloqueo.h"
#include "business/lines/linea_almacen.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"
#include "business/lines/oferta_linea.h"
#include "business/users/vendedor.h"
#include "platform/rtl/text_helpers.h"

namespace {

// The side's numeric value serves as the index of the declaration's variants (its tables and
// statements), so the order of TLado and the order in which the variants are declared must agree.
int Variante(TLado lado) { return static_cast<int>(lado); }

// Sets the text and nothing else: the callers close the statement first, and bind and run it
// afterwards.
void Preparar(TIBCustomStatement& s, const std::string& texto) {
  s.SQL().SetText(texto);
}

// The party of the line's document trades within the European Union.
bool Comunitario(char cee) { return cee == 'S'; }

}  // namespace

// --- The breakdown and the child rows -------------------------------------------------

const TDetalle& TLineaAlmacen::Hija(const TDeclaracion& item, TLado lado) {
  // The match is by the address of the declaration, so `item` must be the very object a row type's
  // Declaracion() returns; a copy with the same table would not be found. The returned reference
  // points into the line's declaration, not to a temporary.
  for (const TDetalle& d : Declaracion().Detalles())
    if (d.item == &item && d.presencia.EstaEn(Variante(lado))) return d;
  // A wrong pair of row type and side is a mistake in the calling code, not in the data, hence
  // logic_error where a line without a document gets runtime_error.
  throw std::logic_error(item.Tabla() + ": not a child row of the warehouse line on this side");
}

void TLineaAlmacen::InsertarDesgloseNuevo(TIBSQL& sql) {
  // A line with a selected breakdown holds its own article (the selection is
  // the line's); one without leaves a shared article shared.
  if (std::as_const(*this).GetArticulo().GetDesgloses().GetSeleccionado() == nullptr) return;
  TDesglose* desglose = GetArticulo().GetDesgloses().GetSeleccionado();
  // A line made from another document's line names a breakdown that is stored.
  if (FLineaEnlazada != nullptr) desglose->SetNuevo(false);
  InsertarDesgloseSeleccionado(sql, GetArticulo());
}

void TLineaAlmacen::PrepararValores() {
  // Calling Valores() would create the annexes, so the test comes first. When they already exist
  // the call is made even without a selection, which empties a list filled for an earlier
  // breakdown.
  const TArticulo& articulo = std::as_const(*this).GetArticulo();
  // Without a selected breakdown there are no values: a list never made stays so.
  if (FAnexos || articulo.GetDesgloses().GetSeleccionado() != nullptr)
    ValoresDesgloseSeleccionado(articulo, Valores());
}

// Brings the child lists into line with the line's present data just before they are written. It
// runs on both insert and update, so each list it fills must be emptied or kept on purpose, or a
// second save would add the same rows again.
void TLineaAlmacen::PrepararHijas() {
  PrepararValores();
  // A stored line keeps the intrastat row it was read with (or its having none);
  // a new one takes its party's terms.
  if (!IntrastatCargado()) PrepararIntrastat();
  // Tested again here because the two steps above may have created the annexes. Emptying first
  // keeps the list at one row at most, however often the line is stored.
  if (FAnexos) FilasFACe().Limpiar();
  if (Lado() == TLado::Venta && Datos().FACe.TieneDatos())
    FilasFACe().Agregar(std::make_unique<TFACeLinea>()).Datos() = Datos().FACe;
}

// Takes the terms from the customer or the supplier according to the side, and the goods code from
// the article. The list gets a row only when both conditions hold: a party with Cee 'S' and code 0
// leaves it empty, and so does a code above 0 with a party of any other Cee. The owner must
// already hold its party, which is read straight away.
void TLineaAlmacen::PrepararIntrastat() {
  const TLado lado = Lado();
  if (FAnexos) Intrastat().Limpiar();
  char cee;
  TDatosIntrastatLinea intrastat;
  intrastat.Es = LetraLado(lado);
  if (lado == TLado::Venta) {
    const TDatosCliente& c = FSalidaAlmacen->ClienteAlmacen()->Datos();
    cee = c.Cee;
    // The braces replace the whole record, so the letter set above is passed through again. The
    // goods code does not depend on the side and is filled in once, after both branches.
    intrastat = {intrastat.Es, c.IntstCondiciones, c.IntstNaturaleza, c.IntstTransporte, c.IntstPuerto, c.IntstReg, 0};
  } else {
    const TDatosProveedor& p = FEntradaAlmacen->ProveedorAlmacen()->Datos();
    cee = p.Cee;
    intrastat = {intrastat.Es, p.IntstCondiciones, p.IntstNaturaleza, p.IntstTransporte, p.IntstPuerto, p.IntstReg, 0};
  }
  intrastat.Cn8 = std::as_const(*this).GetArticulo().Datos().IntstCn8;
  if (Comunitario(cee) && intrastat.Cn8 > 0) Intrastat().Agregar(std::make_unique<TIntrastatLinea>()).Datos() = intrastat;
}

void TLineaAlmacen::TrasInsertar(TIBSQL& sql) {
  // The breakdown comes first: its tariffs and the value rows prepared below belong to it, so it
  // has to be stored before them.
  InsertarDesgloseNuevo(sql);
  const TArticulo& articulo = std::as_const(*this).GetArticulo();
  if (TDesglose* desglose = articulo.GetDesgloses().GetSeleccionado(); desglose != nullptr && articulo.GetModificado())
    desglose->ModificarTarifas(sql);
  // The result is dropped on purpose: the call is made so that the object keeps the commission its
  // row was written with.
  if (EsVenta()) GetComision();
  PrepararHijas();
}

void TLineaAlmacen::TrasModificar(TIBSQL& sql) {
  TDatosLineaAlmacen& d = Datos();
  // The UPDATE wrote the served state computed from the quantities; this brings the object's own
  // field into step with the row. Modificar gets here only after a row was updated, so a line that
  // is not stored keeps its field.
  d.Servido = ServidoCalculado();
  if (EsVenta()) GetComision();
  // The flag decides, not the bytes: a known picture that is empty is written too. The picture has
  // a statement of its own so that the row's UPDATE need not mention a picture that was never
  // loaded.
  if (FImagenConocida) {
    const TDeclaracion& declaracion = Declaracion();
    sql.Close();
    Preparar(sql, "UPDATE " + declaracion.Tabla(Variante(Lado())) +
                      " SET LSIMG = :LSIMG WHERE NUMERO_ = :NUMERO_ AND SERIE_ = :SERIE_ AND TIPO_ = :TIPO_ "
                      "AND NUM_LIN = :NUM_LIN");
    // The same declaration binds every statement of the line; here it supplies the picture, the
    // document's three key values and the line number.
    declaracion.Enlazar(*this, sql);
    sql.ExecQuery();
    sql.Close();
  }
  PrepararHijas();
}

// --- The line's row --------------------------------------------------------------------

int TLineaAlmacen::Insertar(TIBSQL& sql) {
  // Asked for before the statement is touched, so a line without a document raises its error with
  // nothing closed or run.
  const TLado lado = Lado();
  const TDeclaracion& declaracion = Declaracion();
  sql.Close();
  Preparar(sql, declaracion.SqlInsertar(Variante(lado)));
  declaracion.Enlazar(*this, sql, true);
  sql.ExecQuery();
  // Read now because TrasInsertar reuses the same statement, after which the count would belong to
  // another command.
  const int filas = static_cast<int>(sql.RowsAffected());
  sql.Close();
  // Must run before the child rows are written: it fills the lists they come from, and whether the
  // annexes exist afterwards decides which branch below is taken.
  TrasInsertar(sql);

  const TClaveDetalle clave = ClaveDocumento();
  const TDetalle& linea = DetalleLinea();
  // A purchase line of an EU supplier replaces an intrastat row left at its number.
  if (lado == TLado::Compra && Comunitario(FEntradaAlmacen->ProveedorAlmacen()->Datos().Cee))
    TConjuntoDetalleBase::EliminarHijasItem(sql, linea, clave, Datos().NumLin, Variante(lado),
                                            &Hija(TIntrastatLinea::Declaracion(), lado));
  // Lists never made hold no rows: nothing to write, and the line then knows it
  // has no intrastat row, as the writer marks a list it wrote.
  if (FAnexos) {
    const TDeclaracion& valores = TValorLinea::Declaracion();
    const TDeclaracion& intrastat = TIntrastatLinea::Declaracion();
    // The e-invoice row is left out of this pair because GuardarDatosFACe, called below for sales
    // lines, deletes and writes it itself; written here, it would only be deleted again.
    for (const TDeclaracion* hija : {&valores, &intrastat})
      TConjuntoDetalleBase::InsertarHijasItem(sql, linea, clave, Datos().NumLin, Variante(lado), *this,
                                              &Hija(*hija, lado));
  } else {
    FIntrastatSinFila = true;
  }
  if (lado == TLado::Venta) GuardarDatosFACe(sql);
  return filas;
}

int TLineaAlmacen::Modificar(TIBSQL& sql) {
  const TLado lado = Lado();
  const TDeclaracion& declaracion = Declaracion();
  sql.Close();
  Preparar(sql, declaracion.SqlModificar(Variante(lado)));
  declaracion.Enlazar(*this, sql);
  const int filas = static_cast<int>(EscribirSinConflicto(
      sql, "Línea " + std::to_string(Documento()->ClaveTipo()) + "/" + std::to_string(Documento()->ClaveSerie()) +
               "/" + std::to_string(Documento()->ClaveNumero()) + "/" + std::to_string(Datos().NumLin)));
  sql.Close();
  // A line that is not stored gets no rows of its own.
  if (filas == 0) return 0;
  TrasModificar(sql);
  // Its other rows are written again from the line; its intrastat row stays as
  // stored.
  const TClaveDetalle clave = ClaveDocumento();
  const TDeclaracion& intrastat = TIntrastatLinea::Declaracion();
  // Each kind of child row present on this side, except the intrastat one, is deleted and then
  // inserted from its list, which TrasModificar has just refilled.
  for (const TDetalle& hija : DetalleLinea().item->Detalles()) {
    if (!hija.presencia.EstaEn(Variante(lado)) || hija.item == &intrastat) continue;
    // The delete does not depend on the annexes: a line that no longer holds values or e-invoice
    // data must also lose the rows stored for it earlier.
    TConjuntoDetalleBase::EliminarHijasItem(sql, DetalleLinea(), clave, Datos().NumLin, Variante(lado), &hija);
    if (FAnexos)
      TConjuntoDetalleBase::InsertarHijasItem(sql, DetalleLinea(), clave, Datos().NumLin, Variante(lado), *this,
                                              &hija);
  }
  return filas;
}

bool TLineaAlmacen::ExisteLinea(TIBQuery& query) {
  const TLado lado = Lado();
  query.Close();
  Preparar(query, Declaracion().SqlExiste(Variante(lado)));
  Declaracion().Enlazar(*this, query);
  if (!query.Prepared()) query.Prepare();
  query.Open();
  // One fetched row is enough for the answer, so nothing is counted and no field of the line
  // changes.
  const bool existe = !query.Eof();
  query.Close();
  return existe;
}

TDesglose* SeleccionarDesglose(TArticulo& articulo, std::unique_ptr<TDesglose> nuevo) {
  TConjuntoDesgloses& desgloses = articulo.GetDesgloses();
  // Only the first `n` values are compared, `n` being those of `nuevo`. With stored codes "38" and
  // "RED", a breakdown holding "38 " and "RED" matches after trimming, while one holding "RED" and
  // "38" does not, because position counts. With no values at all, the article's first breakdown
  // matches.
  const int n = nuevo->Valores().GetCount();
  for (int i = 0; i < desgloses.GetCount(); ++i) {
    TDesglose& otro = desgloses.GetItem(i);
    // A breakdown with fewer values cannot match, and skipping it keeps the index below within its
    // list.
    if (otro.Valores().GetCount() < n) continue;
    bool igual = true;
    for (int k = 0; k < n && igual; ++k)
      igual = Trim(otro.GetValorPropiedad(k).Datos().Valor) == Trim(nuevo->GetValorPropiedad(k).Datos().Valor);
    if (igual) {
      otro.Datos().Seleccionado = true;
      return nullptr;
    }
  }
  nuevo->Datos().Seleccionado = true;
  return &desgloses.Agregar(std::move(nuevo));
}

void TLineaAlmacen::LeerManoObra(TIBCustomStatement& fila) {
  TDatosLineaAlmacen& d = Datos();
  const TField& manoObra = fila.FieldByName("es_mano_obra");
  // Both fields are assigned on every read, so a line that is loaded again does not keep earlier
  // labour data. A NULL flag gives false and an empty seller; a flag other than "S" gives false
  // but still reads the seller.
  d.Comercial.Poner(&TDatosComercialesLinea::EsManoObra, !manoObra.IsNull() && manoObra.AsString() == "S");
  d.Comercial.Poner(&TDatosComercialesLinea::VendedorManoObra,
                    manoObra.IsNull() ? std::string() : fila.FieldByName("vendedor_").AsString());
}

int TLineaAlmacen::Consultar(TIBQuery& query, bool conReferencias) {
  const TLado lado = Lado();
  const bool venta = lado == TLado::Venta;
  // A second query in the same database and transaction: `query` stays open on the line's row
  // while the offer, the related lines, the properties and the breakdowns are loaded through this
  // one.
  TIBQuery privada(query.Database(), query.Transaction());
  query.Close();
  // The outer join gives one row per property value, or a single row with NULL value columns for a
  // line without any. The order by PROPIEDAD_ matters because SeleccionarDesglose compares values
  // by position. The offer's type needs an alias, as L and V also have a TIPO_ column.
  Preparar(query, venta ? "SELECT L.*, V.*, O.TIPO_ AS TIPO_OFERTA FROM LINEASALIDA L LEFT OUTER JOIN VAL_PROP_LIN_SAL V \n"
                          "ON (L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ \n"
                          "AND L.NUM_LIN=V.NUM_LIN) \n"
                          "LEFT OUTER JOIN OFERTA O ON O.OFERTA_=L.OFERTA_\n"
                          "WHERE L.NUMERO_=:NUMERO_ AND L.SERIE_=:SERIE_ \n"
                          "AND L.TIPO_=:TIPO_ AND L.NUM_LIN=:NUM_LIN\n"
                          "ORDER BY V.PROPIEDAD_"
                        : "SELECT * FROM LINEAENTRADA L LEFT OUTER JOIN VAL_PROP_LIN_ENT V \n"
                          "ON (L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ \n"
                          "AND L.NUM_LIN=V.NUM_LIN) \n"
                          "WHERE L.NUMERO_=:NUMERO_ AND L.SERIE_=:SERIE_ \n"
                          "AND L.TIPO_=:TIPO_ AND L.NUM_LIN=:NUM_LIN\n"
                          "ORDER BY V.PROPIEDAD_");
  Declaracion().Enlazar(*this, query);
  if (!query.Prepared()) query.Prepare();
  query.Open();
  int filas = 0;
  if (!query.Eof()) {
    Declaracion().Leer(*this, query, {}, Variante(lado));
    if (venta) {
      LeerManoObra(query);
      // Cleared first, so that a line reloaded after losing its offer does not keep the old one.
      SetOferta(nullptr);
      const TField& oferta = query.FieldByName("oferta_");
      const TField& tipo = query.FieldByName("TIPO_OFERTA");
      // The code is NULL when the line has no offer, and the type is NULL when no OFERTA row
      // matches the code; in both cases the line stays without one.
      if (!oferta.IsNull() && !tipo.IsNull()) SetOferta(CargarOfertaLinea(tipo.AsInteger(), oferta.AsInteger(), privada));
    }
    if (conReferencias) ConsultarReferencias(privada);
    TArticulo& articulo = GetArticulo();
    articulo.CargarPropiedades(privada);
    if (articulo.GetPropiedades().GetCount() > 0) {
      // The article's breakdowns must be loaded before the stored values are matched against them
      // below.
      articulo.GetDesgloses().Cargar(privada, false);
      const TField& numero = query.FieldByName("DESGLOSE_");
      // Either sign is enough: a breakdown number above 0, or a joined row that names a property.
      // With number 0 and no joined values there is nothing to select.
      if ((!numero.IsNull() && numero.AsInteger() > 0) || !Trim(query.FieldByName("PROPIEDAD_").AsString()).empty()) {
        auto desglose = std::make_unique<TDesglose>();
        desglose->Datos().Desglose = numero.IsNull() ? 0 : numero.AsInteger();
        // This walks the cursor to its end, so whatever is needed from the line's own columns has
        // to be read before it.
        for (; !query.Eof(); query.Next())
          desglose->AgregarValor(articulo.GetPropiedades().NuevoValor(query.FieldByName("PROPIEDAD_").AsString(),
                                                                      query.FieldByName("VALOR_").AsString(),
                                                                      query.FieldByName("VALOR_LIN").AsString()));
        SeleccionarDesglose(articulo, std::move(desglose));
      }
    }
    // These are rows of the join, not lines: a line whose three property values were walked above
    // counts 3. Use the result to tell found from not found.
    filas = query.RecordCount();
  }
  query.Close();

  // A sales line's e-invoice data, whether the line was found or not.
  if (venta) {
    Preparar(query, "SELECT * FROM FACE_AMP_LIN_FAC WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND "
                    "NUM_LIN=:NUM_LIN");
    Declaracion().Enlazar(*this, query);
    query.Open();
    // Without a stored row the line's e-invoice data stays as it was before the call.
    if (!query.Eof()) {
      TFACeLinea fila;
      TFACeLinea::Declaracion().Leer(fila, query);
      Datos().FACe = fila.Datos();
    }
    query.Close();
  }
  return filas;
}

int TLineaAlmacen::ConsultarDescuentos(TIBQuery& query) {
  int filas = 0;
  try {
    // Inside the try on purpose: here a line without a document also ends in the warning list with
    // the answer 0, instead of raising its error as the other operations do.
    const TLado lado = Lado();
    query.Close();
    Preparar(query, std::string("SELECT DTO,DTO2,DTO3,DTO4, \nIMPDTO,IMPDTO2,IMPDTO3,IMPDTO4,IMPORTEDTO, \nIMPORTETOTAL \n") +
                        (lado == TLado::Venta ? "FROM LINEASALIDA \n" : "FROM LINEAENTRADA \n") +
                        "WHERE NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ \nAND TIPO_=:TIPO_ AND NUM_LIN=:NUM_LIN");
    Declaracion().Enlazar(*this, query);
    if (!query.Prepared()) query.Prepare();
    query.Open();
    if (!query.Eof()) {
      TDatosLineaAlmacen& d = Datos();
      d.Dto = query.FieldByName("DTO").AsDouble();
      d.ImpDto = query.FieldByName("IMPDTO").AsDouble();
      d.Comercial.Poner(&TDatosComercialesLinea::Dto2, query.FieldByName("DTO2").AsDouble());
      d.Comercial.Poner(&TDatosComercialesLinea::ImpDto2, query.FieldByName("IMPDTO2").AsDouble());
      d.Comercial.Poner(&TDatosComercialesLinea::Dto3, query.FieldByName("DTO3").AsDouble());
      d.Comercial.Poner(&TDatosComercialesLinea::ImpDto3, query.FieldByName("IMPDTO3").AsDouble());
      d.Comercial.Poner(&TDatosComercialesLinea::Dto4, query.FieldByName("DTO4").AsDouble());
      d.Comercial.Poner(&TDatosComercialesLinea::ImpDto4, query.FieldByName("IMPDTO4").AsDouble());
      d.ImporteDto = query.FieldByName("IMPORTEDTO").AsDouble();
      d.ImporteTotal = query.FieldByName("IMPORTETOTAL").AsDouble();
    }
    // Set only after every field has been read, so a failure while reading still answers 0.
    filas = query.RecordCount();
    query.Close();
  } catch (const std::exception& e) {
    // It only reads: what fails is logged and the line keeps what it had read.
    Avisar(TNivelLog::Excepcion, std::string("ConsultarDescuentos - ") + e.what());
    query.Close();
  }
  return filas;
}

int TLineaAlmacen::CargarImagen(TIBQuery& query) {
  const TLado lado = Lado();
  query.Close();
  Preparar(query, std::string(lado == TLado::Venta ? "SELECT LSIMG FROM LINEASALIDA L" : "SELECT LSIMG FROM LINEAENTRADA L") +
                      "\nWHERE L.NUMERO_=:NUMERO_ AND L.SERIE_=:SERIE_ \nAND L.TIPO_=:TIPO_ AND L.NUM_LIN=:NUM_LIN");
  Declaracion().Enlazar(*this, query);
  query.Open();
  int filas = 0;
  if (!query.Eof()) {
    filas = 1;
    const TField& imagen = query.FieldByName("LSIMG");
    if (!imagen.IsNull()) SetImagen(imagen.AsBytes());
    // Outside the NULL test: once the row is found the picture counts as known, and the next
    // update writes whatever bytes the line then holds. When the row is not found the flag does
    // not change.
    FImagenConocida = true;
  }
  query.Close();
  return filas;
}

// --- Commission, rebate and e-invoice data ---------------------------------------------

double TLineaAlmacen::GetComisionVendedor(TIBQuery& query) {
  if (Lado() != TLado::Venta) throw std::runtime_error("La comisión del vendedor es de las líneas de venta");
  const TVendedor& vendedor = *FSalidaAlmacen->VendedorAlmacen();
  query.Close();
  // One query covers the three levels, and only its first row is used. The descending order puts
  // rows with an article code first, then those with a subfamily, then those with a family, which
  // relies on a row leaving the codes of the other levels NULL or blank. With 5 stored for the
  // article and 3 for its family, the answer is 5.
  Preparar(query,
           "SELECT COMISION\nFROM COMISIONVENDEDOR\nWHERE TABLACOMISION_=:TABLACOMISION_\n"
           "AND (ARTICULO_=:ARTICULO_ OR SUBFAMILIA_=:SUBFAMILIA_ OR FAMILIA_=:FAMILIA_)\n"
           "ORDER BY ARTICULO_ DESC, SUBFAMILIA_ DESC, FAMILIA_ DESC");
  const TArticulo& articulo = std::as_const(*this).GetArticulo();
  query.ParamByName("TABLACOMISION_").SetAsInteger(vendedor.GetTablaComision().Datos().TablaComision);
  query.ParamByName("ARTICULO_").SetAsString(articulo.Datos().Articulo);
  query.ParamByName("SUBFAMILIA_").SetAsString(articulo.GetSubFamilia()->Datos().SubFamilia);
  query.ParamByName("FAMILIA_").SetAsString(articulo.GetFamilia()->Datos().Familia);
  if (!query.Prepared()) query.Prepare();
  query.Open();
  // No row at any level of the seller's table: the seller's own percentage applies.
  if (query.Eof()) return vendedor.Datos().Comision;
  return query.FieldByName("COMISION").AsDouble();
}

int TLineaAlmacen::GuardarRapel(TIBSQL& sql) {
  if (Lado() != TLado::Venta) throw std::runtime_error("El rápel es de las líneas de venta");
  sql.Close();
  Preparar(sql,
           "UPDATE LINEASALIDA SET RAPEL_GENERADO=:RAPEL_GENERADO, RAPEL_CODIGO=:RAPEL_CODIGO WHERE TIPO_=:TIPO_ AND "
           "NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND NUM_LIN=:NUM_LIN");
  Declaracion().Enlazar(*this, sql);
  // Set after the declaration has bound the key, so these are the values that stand for the two
  // rebate parameters.
  sql.ParamByName("RAPEL_GENERADO").SetAsDouble(Datos().TPV->RapelGenerado);
  if (Datos().TPV->RapelCodigo > 0)
    sql.ParamByName("RAPEL_CODIGO").SetAsInteger(Datos().TPV->RapelCodigo);
  else
    sql.ParamByName("RAPEL_CODIGO").Clear();
  const int filas = static_cast<int>(EscribirSinConflicto(sql, "Rápel de línea"));
  sql.Close();
  return filas;
}

int TLineaAlmacen::GuardarDatosFACe(TIBSQL& sql) {
  const TLado lado = Lado();
  if (lado != TLado::Venta) throw std::runtime_error("Los datos FACe son de las líneas de venta");
  const TDetalle& face = Hija(TFACeLinea::Declaracion(), lado);
  const TClaveDetalle clave = ClaveDocumento();
  // Deleted before looking at the data, so a line whose e-invoice data was emptied also loses its
  // stored row and the answer is 0.
  TConjuntoDetalleBase::EliminarHijasItem(sql, DetalleLinea(), clave, Datos().NumLin, Variante(lado), &face);
  if (FAnexos) FilasFACe().Limpiar();
  if (!Datos().FACe.TieneDatos()) return 0;
  // The list was emptied above, so it holds exactly this row when the insert below reads it from
  // the line.
  FilasFACe().Agregar(std::make_unique<TFACeLinea>()).Datos() = Datos().FACe;
  return TConjuntoDetalleBase::InsertarHijasItem(sql, DetalleLinea(), clave, Datos().NumLin, Variante(lado), *this,
                                                 &face);
}
