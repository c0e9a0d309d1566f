/*
 * Maps a numbering series to its row in table SERIE: loading, saving, copying and counter updates.
 * One column map, built on first use, ties columns to members, and reads, queries, inserts and
 * updates go through it, so both directions share one description. Counters, formats and printers
 * sit in arrays indexed by the enums, with their column names in parallel tables. Ordinary saves
 * leave the cash-movement counter out; ActualizarContador writes a single counter directly and
 * then brings the object into line. Clearing and copying list the members by hand, so a new member
 * must be added there too.
 */
#include "business/core/serie.h"

#include "business/core/columnas.h"

namespace {

// Indexed by the numeric value of TContadorSerie, so the order must match the enum exactly:
// SigMovimientoCaja is 18 and entry 18 is SIGMOVIMIENTOCAJA. Swapping two names still compiles but
// makes two counters trade columns, and a missing name leaves a null pointer at the end.
constexpr const char* kColumnasContador[kNumContadoresSerie] = {
    "SIGUIENTETICKET", "SIGUIENTEFACTURA", "SIGFACTURACOMPRA", "SIGALBARANVENTA",
    "SIGALBARANCOMPRA", "SIGPEDIDOVENTA", "SIGPEDIDOCOMPRA", "SIGPRESUPUESTOVENTA",
    "SIGPRESUPUESTOCOMPRA", "SIGPARTEENTRADA", "SIGPARTESALIDA", "SIGPARTETRANSFERENCIA",
    "SIGPARTEINVENTARIO", "SIGPARTEFABRICACION", "INIFACTURAVENTA", "INIFACTURACOMPRA",
    "INIALBARANVENTA", "INIALBARANCOMPRA", "SIGMOVIMIENTOCAJA", "SIGNUMCOMANDA",
    "SIGORDENREPARACION", "INIPEDIDOCLI", "INIPEDIDOCOM", "INIOFERTACOM", "INIOFERTACLI",
    "SIGRESERVAHOTEL", "INIRESERVAHOTEL",
};

// Parallel to TFormatoSerie in the same way; FacturaVenta is 2 and picks FMTFACTURAVENTA. The
// printer column is derived from the same entry, so a name changed here changes two columns.
constexpr const char* kColumnasFormato[kNumFormatosSerie] = {
    "FMTALBARANVENTA", "FMTALBARANCOMPRA", "FMTFACTURAVENTA", "FMTFACTURACOMPRA",
    "FMTPARTEINVENTARIO", "FMTPARTESALIDA", "FMTPARTEENTRADA", "FMTPEDIDOPROVEEDOR",
    "FMTPEDIDOCLIENTE", "FMTPRESUPUESTOVENTA", "FMTPROPUESTACOMPRA", "FMTPARTETRANSFERENCIA",
    "FMTFORMULAFABRICACION", "FMTPARTEFABRICACION", "FMTORDENREPARACION",
    "FMTUDSCLIENTEARTICULO", "FMTRECIBO", "FMTPAGARE", "FMTRESERVAHOTEL", "FMTCARTABIENVENIDA",
};

// These two counters must be present in any dataset a series is read from; the loop in Construir
// makes the other 25 optional.
bool Requerido(TContadorSerie c) {
  return c == TContadorSerie::SiguienteTicket || c == TContadorSerie::SiguienteFactura;
}

// A code written NULL when 0 (the province and country of the issuer).
void CodigoNuloSiCero(std::int32_t codigo, TParam& p) {
  codigo == 0 ? p.Clear() : p.SetAsInteger(codigo);
}

}  // namespace

const char* ColumnaContador(TContadorSerie contador) {
  // There is no range check: a value cast from an integer of 27 or more would read past the table.
  return kColumnasContador[static_cast<std::size_t>(contador)];
}

// Declared outside the unnamed namespace because TSerie names this struct as a friend; inside it,
// it would be a different type without access to the private members.
struct TSerieColumnas {
  using C = TColumnas<TSerie>;

  static const C& Get() {
    // A function-local static is built once, on the first call, and its initialisation is
    // thread-safe; later calls share the same constant map.
    static const C columnas = Construir();
    return columnas;
  }

  static C Construir() {
    // Modifiers such as Opcional() qualify the column added just before them, so a column inserted
    // between a column and its modifier would take that modifier over.
    C c("SERIE");
    c.ClaveEntera("SERIE_", &TSerie::FSerie)
        .Texto("PREFIJO", &TSerie::FPrefijo).Opcional()
        .Texto("SUFIJO", &TSerie::FSufijo).Opcional()
        .FlagSN("RECTIFICATIVA", &TSerie::FRectificativa)
        .Texto("DESCRIPCION", &TSerie::FDescripcion)
        .Texto("NIF", &TSerie::FNif)
        .Texto("NOMBRE_FISCAL", &TSerie::FNombreFiscal)
        .Texto("NOMBRE_COMERCIAL", &TSerie::FNombreComercial)
        .Texto("DIRECCION", &TSerie::FDireccion)
        .Texto("POBLACION", &TSerie::FPoblacion)
        .Texto("PROVINCIA", &TSerie::FNombreProvincia)
        .Texto("CPOSTAL", &TSerie::FCPostal)
        .Texto("TELEFONO1", &TSerie::FTelefono1)
        .Texto("TELEFONO2", &TSerie::FTelefono2)
        .Texto("FAX", &TSerie::FFax)
        .Texto("EMAIL", &TSerie::FEmail)
        .Texto("WWW", &TSerie::FWww)
        .Texto("CTACON_VENTAS", &TSerie::FCtaConVentas)
        .Texto("CTACON_IVA_REP", &TSerie::FCtaConIvaRep)
        .Texto("CTACON_RETENCIONES", &TSerie::FCtaConRetenciones)
        .Texto("CTACON_COMPRAS", &TSerie::FCtaConCompras).Opcional()
        .Texto("CTACON_IVA_SOP", &TSerie::FCtaConIvaSop).Opcional()
        .Texto("CTACON_RETEN_COMPRAS", &TSerie::FCtaConRetenCompras).Opcional()
        .Texto("REG_MERCANTIL", &TSerie::FRegMercantil).Opcional();

    for (std::size_t i = 0; i < kNumContadoresSerie; ++i) {
      const auto contador = static_cast<TContadorSerie>(i);
      // The index is captured by value because the map keeps the accessor after the loop has
      // ended. The generic parameter lets one lambda serve a constant series when writing and a
      // mutable one when reading.
      c.Entero(kColumnasContador[i], [i](auto& s) -> auto& { return s.FContadores[i]; });
      if (!Requerido(contador)) c.Opcional();
      // Only its counter writer changes the cash-movement counter.
      if (contador == TContadorSerie::SigMovimientoCaja) c.SoloLectura();
    }
    for (std::size_t i = 0; i < kNumFormatosSerie; ++i) {
      c.Texto(kColumnasFormato[i], [i](auto& s) -> auto& { return s.FFormatos[i]; }).Opcional();
      // The name is composed at run time: FMTRECIBO gives PRINTERFMTRECIBO, and both columns use
      // index 16 of their own array.
      c.Texto(std::string("PRINTER") + kColumnasFormato[i],
              [i](auto& s) -> auto& { return s.FImpresoras[i]; })
          .Opcional();
    }

    c.FlagSN("RETENCIONES", &TSerie::FRetenciones).Opcional()
        .FlagSN("RETSOBRETOTAL", &TSerie::FRetSobreTotal).Opcional()
        .FlagSN("TASAS", &TSerie::FTasas).Opcional()
        .FlagSN("IMPESPECIALES", &TSerie::FImpEspeciales).Opcional()
        .Texto("EAN13", &TSerie::FEan13).Opcional()
        .Propia("PROVINCIA_",
                [](TSerie& s, const TField& f) { s.FProvincia.SetProvincia(f.AsInteger()); },
                [](const TSerie& s, TParam& p) { CodigoNuloSiCero(s.FProvincia.GetProvincia(), p); })
        .Opcional()
        .Propia("PAIS_",
                [](TSerie& s, const TField& f) {
                  // The code goes to two objects, the country inside the province and the series'
                  // own country. Only the latter is written back, so changing just the province's
                  // country does not alter PAIS_ on saving.
                  s.FProvincia.GetPais().SetPais(f.AsInteger());
                  s.FPais.SetPais(f.AsInteger());
                },
                [](const TSerie& s, TParam& p) { CodigoNuloSiCero(s.FPais.GetPais(), p); })
        .Opcional()
        .Propia("MUNICIPIO_",
                [](TSerie& s, const TField& f) { s.FMunicipio->SetMunicipio(f.AsInteger()); },
                [](const TSerie& s, TParam& p) {
                  const std::int32_t codigo = s.FMunicipio->GetMunicipio();
                  // Zero and negative codes both mean no municipality and become NULL, whereas the
                  // province and country codes become NULL only at 0.
                  codigo <= 0 ? p.Clear() : p.SetAsInteger(codigo);
                })
        .Opcional()
        .Propia("MUNICIPIO",
                [](TSerie& s, const TField& f) { s.FMunicipio->SetNombre(f.AsString()); },
                [](const TSerie& s, TParam& p) {
                  // The name depends on the code: a municipality with a name but no positive code
                  // is saved with both columns NULL, so free text alone is not kept.
                  s.FMunicipio->GetMunicipio() <= 0 ? p.Clear() : p.SetAsString(s.FMunicipio->GetNombre());
                })
        .Opcional()
        .FlagSN("TAVENOR", &TSerie::FTavenor).Opcional()
        .Texto("IDDISPOSITIVO", &TSerie::FIdDispositivo).Opcional()
        .Texto("TEXTORGPD", &TSerie::FTextoRgpd).Opcional()
        .Texto("ROPO", &TSerie::FRopo).Opcional()
        .FlagSN("CONRECARGO", &TSerie::FConRecargo).Opcional()
        .Propia("CRITERIOCAJA",
                [](TSerie& s, const TField& f) {
                  const std::string v = f.AsString();
                  // Only the first character is kept, and an empty text becomes '\0' because
                  // front() on an empty string is undefined. The writer turns '\0' back into an
                  // empty text, so the empty state survives a round trip.
                  s.FCriterioCaja = v.empty() ? '\0' : v.front();
                },
                [](const TSerie& s, TParam& p) {
                  p.SetAsString(s.FCriterioCaja == '\0' ? std::string() : std::string(1, s.FCriterioCaja));
                });
    return c;
  }
};

TSerie::TSerie()
    : TObjetoGestion({.nombre = "Serie",
                      .codigoEntidad = "SERIE",
                      .tabla = "SERIE",
                      .columnaClave = "SERIE_",
                      .claveEntera = true,
                      .longitudCodigo = 0}),
      FMunicipio(std::make_unique<TMunicipio>()) {
  // FMunicipio is created in the initialiser list because Limpiar dereferences it.
  Limpiar();
}

TSerie::~TSerie() = default;

void TSerie::InicializarContadores() { FContadores.fill(1); }

void TSerie::Limpiar() {
  FSerie = 0;
  for (std::string* texto :
       {&FPrefijo, &FSufijo, &FDescripcion, &FNif, &FNombreFiscal, &FNombreComercial, &FDireccion,
        &FPoblacion, &FNombreProvincia, &FCPostal, &FEmail, &FWww, &FTelefono1, &FTelefono2, &FFax,
        &FCtaConVentas, &FCtaConIvaRep, &FCtaConRetenciones, &FCtaConCompras, &FCtaConIvaSop,
        &FCtaConRetenCompras, &FRegMercantil, &FEan13, &FIdDispositivo, &FTextoRgpd, &FRopo})
    texto->clear();
  for (std::string& f : FFormatos) f.clear();
  for (std::string& f : FImpresoras) f.clear();
  for (bool* flag : {&FRectificativa, &FRetenciones, &FTasas, &FImpEspeciales, &FTavenor,
                     &FRetSobreTotal, &FConRecargo})
    *flag = false;
  // The array member starts at zeros, so this call is what gives a fresh series its first number,
  // 1, in each counter.
  InicializarContadores();
  FProvincia.Limpiar();
  FPais.Limpiar();
  FMunicipio->Limpiar();
  FCriterioCaja = 'N';
  MarcarLimpio();
}

void TSerie::LeerDeDataSet(TIBCustomStatement& dataset) {
  // Nothing is cleared beforehand, so a caller reusing an object with a narrower dataset should
  // call Limpiar first.
  TSerieColumnas::Get().Leer(*this, dataset);
  MarcarCargado();
}

int TSerie::Consultar(TIBQuery& query) {
  const int encontrados = TSerieColumnas::Get().Consultar(*this, query);
  // The country query uses the code just read and reuses the same query object, so it can only run
  // after the series is loaded. Its result is ignored: the return value counts series, not
  // countries.
  if (encontrados > 0) FPais.Consultar(query);
  return encontrados;
}

int TSerie::Insertar(TIBSQL& sql) {
  SetNuevo(true);
  SetModificado(false);
  const int filas = TSerieColumnas::Get().Insertar(*this, sql);
  // Reached only when the insert did not raise.
  MarcarGuardado();
  return filas;
}

int TSerie::Modificar(TIBSQL& sql) {
  SetNuevo(false);
  SetModificado(false);
  const int filas = TSerieColumnas::Get().Modificar(*this, sql);
  MarcarCargado();
  return filas;
}

int TSerie::ActualizarContador(TContadorSerie contador, TIBSQL& sql, std::int32_t valor) {
  const std::string columna = ColumnaContador(contador);
  sql.Close();
  sql.SQL().Clear();
  // The column name comes from the fixed table and doubles as the parameter name, as in SET
  // SIGFACTURACOMPRA = :SIGFACTURACOMPRA; the value and the key are bound.
  sql.SQL().Add("UPDATE SERIE SET " + columna + " = :" + columna + " WHERE SERIE_ = :SERIE_");
  sql.ParamByName("SERIE_").SetAsInteger(FSerie);
  sql.ParamByName(columna).SetAsInteger(valor);
  sql.ExecQuery();
  const int filas = static_cast<int>(sql.RowsAffected());
  sql.Close();
  // With no row for FSerie the object keeps its old number. After a successful update the object
  // holds the new value even if the caller later rolls back, so it must then be loaded again.
  if (filas > 0) SetContador(contador, valor);
  return filas;
}

TSerie& TSerie::Copiar(const TSerie& origen) {
  FSerie = origen.FSerie;
  FPrefijo = origen.FPrefijo;
  FSufijo = origen.FSufijo;
  FRectificativa = origen.FRectificativa;
  FRetenciones = origen.FRetenciones;
  FDescripcion = origen.FDescripcion;
  FNif = origen.FNif;
  FNombreFiscal = origen.FNombreFiscal;
  FNombreComercial = origen.FNombreComercial;
  FDireccion = origen.FDireccion;
  FPoblacion = origen.FPoblacion;
  FNombreProvincia = origen.FNombreProvincia;
  FCPostal = origen.FCPostal;
  FEmail = origen.FEmail;
  FWww = origen.FWww;
  FTelefono1 = origen.FTelefono1;
  FTelefono2 = origen.FTelefono2;
  FFax = origen.FFax;
  FCtaConVentas = origen.FCtaConVentas;
  FCtaConIvaRep = origen.FCtaConIvaRep;
  FCtaConRetenciones = origen.FCtaConRetenciones;
  FCtaConCompras = origen.FCtaConCompras;
  FCtaConIvaSop = origen.FCtaConIvaSop;
  FCtaConRetenCompras = origen.FCtaConRetenCompras;
  FRegMercantil = origen.FRegMercantil;
  FContadores = origen.FContadores;
  FFormatos = origen.FFormatos;
  FImpresoras = origen.FImpresoras;
  FTasas = origen.FTasas;
  FImpEspeciales = origen.FImpEspeciales;
  FEan13 = origen.FEan13;
  FProvincia.Copiar(origen.FProvincia);
  FPais.Copiar(origen.FPais);
  FTavenor = origen.FTavenor;
  FIdDispositivo = origen.FIdDispositivo;
  FRetSobreTotal = origen.FRetSobreTotal;
  FCriterioCaja = origen.FCriterioCaja;
  FTextoRgpd = origen.FTextoRgpd;
  FRopo = origen.FRopo;
  FConRecargo = origen.FConRecargo;
  // Copies the contents, not the pointer: each series goes on owning its own municipality.
  FMunicipio->Copiar(*origen.FMunicipio);
  return *this;
}
