/*
 * Maps a numbering series to its SERIE row and writes its counters one at a time. A single
 * declaration ties the columns to fields of the record or, for the province and country codes, to
 * two objects kept outside it. Because those two are not in the record, the hooks for clearing,
 * copying and loading a page deal with them separately. A counter write does not go through the
 * declaration: it runs its own UPDATE and then brings the object into line.
 */
#include "business/documents/serie.h"

#include "business/core/consultar_distintos.h"
#include "business/places/provincia_pais.h"


namespace {

// Indexed by TFormatoSerie, so the order must match that enumeration. A list shorter than
// kNumFormatosSerie would still compile, leaving null names at its end.
constexpr const char* kColumnasFormato[kNumFormatosSerie] = {
    "FMTALBARANVENTA", "FMTALBARANCOMPRA", "FMTFACTURAVENTA", "FMTFACTURACOMPRA",
    "FMTPARTEINVENTARIO", "FMTPARTESALIDA", "FMTPARTEENTRADA", "FMTPEDIDOPROVEEDOR",
    "FMTPEDIDOCLIENTE", "FMTPRESUPUESTOVENTA", "FMTPROPUESTACOMPRA", "FMTPARTETRANSFERENCIA",
    "FMTFORMULAFABRICACION", "FMTPARTEFABRICACION", "FMTORDENREPARACION",
    "FMTUDSCLIENTEARTICULO", "FMTRECIBO", "FMTPAGARE", "FMTRESERVAHOTEL", "FMTCARTABIENVENIDA",
};

// The two counters a load cannot do without; the loop in the declaration marks the others
// optional.
bool Requerido(TContadorSerie c) {
  return c == TContadorSerie::SiguienteTicket || c == TContadorSerie::SiguienteFactura;
}

// The issuer's province and country: NULL when 0.
TValorCampo CodigoNuloSiCero(std::int32_t codigo) { return codigo == 0 ? TValorCampo() : TValorCampo(std::int64_t{codigo}); }

}  // namespace

// The enumeration and the column array expand from the same list, so a counter's value is its
// index: SigFacturaCompra is 2 and gives "SIGFACTURACOMPRA".
const char* ColumnaContador(TContadorSerie contador) {
  return kColumnasContador[static_cast<std::size_t>(contador)];
}

const TRegistro<TSerie>& TSerie::Declaracion() {
  using D = TDatosSerie;
  // Built once, on the first call, and shared by all series afterwards; the returned reference
  // stays valid.
  static const TRegistro<TSerie> declaracion = [] {
    TRegistro<TSerie> c({.nombre = "Serie", .codigoEntidad = "SERIE"}, "SERIE");
    c.ClaveEntera("SERIE_", &D::Serie)
        .Texto("PREFIJO", &D::Prefijo).Opcional()
        .Texto("SUFIJO", &D::Sufijo).Opcional()
        .FlagSN("RECTIFICATIVA", &D::Rectificativa)
        .Texto("DESCRIPCION", &D::Descripcion).EsDescripcion()
        .Texto("NIF", &D::Nif)
        .Texto("NOMBRE_FISCAL", &D::NombreFiscal)
        .Texto("NOMBRE_COMERCIAL", &D::NombreComercial)
        .Texto("DIRECCION", &D::Direccion)
        .Texto("POBLACION", &D::Poblacion)
        .Texto("PROVINCIA", &D::NombreProvincia)
        .Texto("CPOSTAL", &D::CPostal)
        .Texto("TELEFONO1", &D::Telefono1)
        .Texto("TELEFONO2", &D::Telefono2)
        .Texto("FAX", &D::Fax)
        .Texto("EMAIL", &D::Email)
        .Texto("WWW", &D::Www)
        .Texto("CTACON_VENTAS", &D::CtaConVentas)
        .Texto("CTACON_IVA_REP", &D::CtaConIvaRep)
        .Texto("CTACON_RETENCIONES", &D::CtaConRetenciones)
        .Texto("CTACON_COMPRAS", &D::CtaConCompras).Opcional()
        .Texto("CTACON_IVA_SOP", &D::CtaConIvaSop).Opcional()
        .Texto("CTACON_RETEN_COMPRAS", &D::CtaConRetenCompras).Opcional()
        .Texto("REG_MERCANTIL", &D::RegMercantil).Opcional();

    for (std::size_t i = 0; i < kNumContadoresSerie; ++i) {
      const auto contador = static_cast<TContadorSerie>(i);
      // The index is captured by value because the accessor is kept after the loop ends. Its
      // generic parameter lets one lambda serve both reading into a series and writing from a
      // const one.
      c.Entero(kColumnasContador[i], [i](auto& s) -> auto& { return s.Datos().Contadores[i]; });
      if (!Requerido(contador)) c.Opcional();
      // Only its counter writer changes the cash-movement counter.
      if (contador == TContadorSerie::SigMovimientoCaja) c.SoloLectura();
    }
    // Each format gives two columns at the same index: i = 2 declares FMTFACTURAVENTA into
    // Formatos[2] and PRINTERFMTFACTURAVENTA into Impresoras[2].
    for (std::size_t i = 0; i < kNumFormatosSerie; ++i) {
      c.Texto(kColumnasFormato[i], [i](auto& s) -> auto& { return s.Datos().Formatos[i]; }).Opcional();
      c.Texto(std::string("PRINTER") + kColumnasFormato[i], [i](auto& s) -> auto& { return s.Datos().Impresoras[i]; })
          .Opcional();
    }

    c.FlagSN("RETENCIONES", &D::Retenciones).Opcional()
        .FlagSN("RETSOBRETOTAL", &D::RetSobreTotal).Opcional()
        .FlagSN("TASAS", &D::Tasas).Opcional()
        .FlagSN("IMPESPECIALES", &D::ImpEspeciales).Opcional()
        .Texto("EAN13", &D::Ean13).Opcional()
        .Propia("PROVINCIA_", TTipoColumna::CodigoEntero,
                [](TSerie& s, const TValorCampo& v) { s.FProvincia.Datos().Provincia = static_cast<std::int32_t>(EnteroDeValor(v)); },
                [](const TSerie& s) { return CodigoNuloSiCero(s.FProvincia.Datos().Provincia); })
        .Opcional()
        .Propia("PAIS_", TTipoColumna::CodigoEntero,
                [](TSerie& s, const TValorCampo& v) {
                  const auto pais = static_cast<std::int32_t>(EnteroDeValor(v));
                  // One column fills two objects, the province's country and the series' own, but
                  // saving reads only the latter. Nothing here keeps them equal after a later
                  // change to one of them.
                  s.FProvincia.GetPais().Datos().Pais = pais;
                  s.FPais.Datos().Pais = pais;
                },
                [](const TSerie& s) { return CodigoNuloSiCero(s.FPais.Datos().Pais); })
        .Opcional()
        .CodigoEntero("MUNICIPIO_", [](auto& s) -> auto& { return s.Datos().Municipio.Municipio; }).Opcional()
        .Propia("MUNICIPIO", TTipoColumna::Texto,
                [](TSerie& s, const TValorCampo& v) { s.Datos().Municipio.Nombre = TextoDeValor(v); },
                [](const TSerie& s) {
                  // The name is stored only beside a positive code: with code 0 a filled name is
                  // written as NULL, while with code 12 it is written even if empty.
                  const TMunicipio& m = s.Datos().Municipio;
                  return m.Municipio <= 0 ? TValorCampo() : TValorCampo(m.Nombre);
                })
        .Opcional()
        .FlagSN("TAVENOR", &D::Tavenor).Opcional()
        .Texto("IDDISPOSITIVO", &D::IdDispositivo).Opcional()
        .Texto("TEXTORGPD", &D::TextoRgpd).Opcional()
        .Texto("ROPO", &D::Ropo).Opcional()
        .FlagSN("CONRECARGO", &D::ConRecargo).Opcional()
        .Propia("CRITERIOCAJA", TTipoColumna::Texto,
                [](TSerie& s, const TValorCampo& v) {
                  // Only the first character is kept, so "SN" loads as 'S'. Empty text becomes
                  // '\0', which the writer below turns back into an empty string rather than NULL.
                  const std::string t = TextoDeValor(v);
                  s.Datos().CriterioCaja = t.empty() ? '\0' : t.front();
                },
                [](const TSerie& s) {
                  const char c = s.Datos().CriterioCaja;
                  return TValorCampo(c == '\0' ? std::string() : std::string(1, c));
                });
    return c;
  }();
  return declaracion;
}

// Without this a reused object would carry the previous series' province and country into the next
// one. The municipality needs no line here, being part of the record.
void TSerie::TrasLimpiar() {
  FProvincia.Limpiar();
  FPais.Limpiar();
}

void TSerie::CopiarObjetos(const TSerie& origen) {
  FProvincia.Copiar(origen.FProvincia);
  FPais.Copiar(origen.FPais);
}

// The column name is joined into the text because SQL takes no parameter for a name, and it
// doubles as the parameter's name: SiguienteFactura gives "SET SIGUIENTEFACTURA =
// :SIGUIENTEFACTURA".
int TSerie::ActualizarContador(TContadorSerie contador, TIBSQL& sql, std::int32_t valor) {
  const std::string columna = ColumnaContador(contador);
  sql.Close();
  sql.SQL().Clear();
  sql.SQL().Add("UPDATE SERIE SET " + columna + " = :" + columna + " WHERE SERIE_ = :SERIE_");
  sql.ParamByName("SERIE_").SetAsInteger(Datos().Serie);
  sql.ParamByName(columna).SetAsInteger(valor);
  sql.ExecQuery();
  // Read before Close, while the statement still holds the result of this UPDATE.
  const int filas = static_cast<int>(sql.RowsAffected());
  sql.Close();
  // With no row for this key the object keeps its old value and 0 is returned. If the caller later
  // rolls back, the row reverts but this value does not.
  if (filas > 0) Datos().Contador(contador) = valor;
  return filas;
}

// Passes the countries of the whole page in one call, where TrasConsultar loads a single one. The
// pointers lead into the series themselves, so the results land in place; the cast relies on the
// page holding only TSerie objects.
void TSerie::TrasConsultarPagina(TIBQuery& query, std::span<TObjetoGestion* const> encontrados) {
  std::vector<TPais*> paises;
  for (TObjetoGestion* o : encontrados) paises.push_back(&static_cast<TSerie*>(o)->FPais);
  ConsultarDistintos(query, paises);
}
