/*
 * Maps the transfer to PARTEALMACEN and keeps in FGuardada an image of the rows as this object
 * last read or wrote them. Insertar, Modificar and TrasConsultar run the inherited work first and
 * then take a new image; Eliminar drops it. When stock is booked, TrasMoverStock takes a fresh
 * Imagen and, with ColumnasCambiadas, decides between a full rewrite, an update of some header
 * columns and no write.
 */
#include "business/documents/parte_transferencia.h"

#include <algorithm>

#include "business/catalogue/almacen.h"

const TRegistroDocumento<TParteTransferencia>& TParteTransferencia::Declaracion() {
  static const auto d = [] {
    TRegistroDocumento<TParteTransferencia> r({.nombre = "Parte transferencia", .codigoEntidad = "PARTRA"},
                                              "PARTEALMACEN");
    r.Incluir(Columnas())
        .Firma("PA_FIRMA", "PA_FECHAFIRMA")
        .Numerada(TClaseNumeracion::ParteTransferencia, true)
        .Parcial(TEscrituraParcial::Stock, {"STOCK"})
        .EnParte([](const TParteTransferencia& p) { return p.GetNombre(); });
    MarcaStockDeclarada(r);
    // Told from a resend as a count is (on the moved quantity's side).
    return LineasDeclaradas(r).Gemelo(TParteInventario::Declaracion());
  }();
  return d;
}

TParteTransferencia::TParteTransferencia() : FAlmacenDestino(std::make_unique<TAlmacen>()) {
  Datos().Tipo = kTipoTransferencia;
  SetClassName("TParteTransferencia");
}

TParteTransferencia::~TParteTransferencia() = default;

void TParteTransferencia::EnlazarLinea(TLineaTransferencia& linea) {
  linea.SetParteInventario(nullptr);
  linea.SetParteTransferencia(this);
}

std::string TParteTransferencia::GetDescripcion() const { return Descripcion("Parte de Transferencia"); }

int TParteTransferencia::Insertar(TIBSQL& sql) {
  const int filas = TParteInventario::Insertar(sql);
  FGuardada = Imagen();
  return filas;
}

int TParteTransferencia::Modificar(TIBSQL& sql) {
  const int filas = TParteInventario::Modificar(sql);
  // With no row updated the earlier image stays, since the new header was not stored.
  if (filas > 0) FGuardada = Imagen();
  return filas;
}

int TParteTransferencia::Eliminar(TIBSQL& sql) {
  const int filas = TParteInventario::Eliminar(sql);
  FGuardada.reset();
  return filas;
}

// Kept: the stored image an update compares to write only the header columns
// that changed, which no declared load keeps.
void TParteTransferencia::TrasConsultar(TIBQuery& query) {
  TParteInventario::TrasConsultar(query);
  FGuardada = Imagen();
}

TParteTransferencia::TImagen TParteTransferencia::Imagen() const {
  const TDeclaracionDocumento& d = Declaracion();
  TImagen imagen;
  // A column without a writer still gets an entry, an empty value, so that positions match the
  // walk in ColumnasCambiadas.
  for (const TColumna& c : d.Columnas())
    if (c.EstaEn(Variante())) imagen.cabecera.emplace_back().Valor(c.escribir ? c.escribir(*this) : TValorCampo());
  imagen.lineas.Detalles(d, *this, Variante());
  return imagen;
}

std::vector<std::string> TParteTransferencia::ColumnasCambiadas(const TImagen& ahora, const TImagen& guardada) const {
  const TDeclaracionDocumento& d = Declaracion();
  const std::vector<const TColumna*> clave = d.ColumnasClave();
  std::vector<std::string> columnas;
  std::size_t i = 0;
  for (const TColumna& c : d.Columnas()) {
    if (!c.EstaEn(Variante())) continue;
    // Counts before the skip below, as Imagen stored them: for columns A, STOCK, B, B is compared
    // at 2.
    const std::size_t n = i++;
    // STOCK always differs during a booking, and CambiarEstadoStock has already written it.
    if (c.nombre == "STOCK" || std::find(clave.begin(), clave.end(), &c) != clave.end()) continue;
    if (!(ahora.cabecera[n] == guardada.cabecera[n])) columnas.push_back(c.nombre);
  }
  return columnas;
}
