/*
 * Maps a vehicle's fields to its columns and keeps its two owner links, its own customer number
 * and an optional sub-account, consistent with each other. Reading, clearing, copying and
 * reassigning each drop the old sub-account before building another, so no owner outlives the data
 * it came with. On a read a filled NUMERO decides that the sub-account carries the customer; on a
 * write both owner columns are computed from whichever link is set.
 */
#include "business/parties/automovil.h"

#include "business/parties/subcuenta.h"

namespace {

// The owner columns ignore their own value on a read: one column alone cannot tell which link to
// fill, so TrasLeer looks at both together.
void SinLectura(TAutomovil&, const TValorCampo&) {}

// CLIENTE_ and NUMERO: the sub-account's when there is one.
TValorCampo ClienteDueno(const TAutomovil& a) {
  const std::int32_t cliente = a.GetSubcuenta() ? a.GetSubcuenta()->NumeroCliente() : a.NumeroCliente();
  // Customer 12 without a sub-account gives 12, and 0 gives an empty value. With a sub-account the
  // number is passed on even when it is 0.
  return cliente > 0 || a.GetSubcuenta() ? TValorCampo(std::int64_t{cliente}) : TValorCampo();
}

TValorCampo NumeroDueno(const TAutomovil& a) {
  return a.GetSubcuenta() ? TValorCampo(std::int64_t{a.GetSubcuenta()->Datos().Numero}) : TValorCampo();
}

}  // namespace

const TRegistro<TAutomovil>& TAutomovil::Declaracion() {
  using D = TDatosAutomovil;
  using A = TAutomovil;
  using J = TTipoValorJSON;
  // Built on the first call and shared by all later ones, so the accessors in it must not depend
  // on a particular vehicle.
  static const auto d = [] {
    TRegistro<A> r({.nombre = "Automóvil", .codigoEntidad = "AUTOM", .longitudCodigo = 18}, "AUTOMOVIL");
    r.Propia("CLIENTE_", TTipoColumna::Entero, SinLectura, ClienteDueno).SoloEscritura()
        .Propia("NUMERO", TTipoColumna::Entero, SinLectura, NumeroDueno).SoloEscritura()
        .Clave("MATRICULA_", &D::Matricula).Opcional().Json("objeto_", J::Texto)
        .Texto("MODELO", &D::Modelo).Opcional().EsDescripcion().Json("modelo", J::Texto)
        .Texto("BASTIDOR", &D::Bastidor).Opcional().Json("nserie", J::Texto);
    // A date without its day part is written NULL.
    r.Fecha("FECHACOMPRA", &D::FechaCompra).Opcional().Json("fecha_compra", J::FechaHora)
        .Fecha("FECHA_INI_GARANTIA", &D::FechaIniGarantia).Opcional().Json("fecha_garantia_ini", J::FechaHora)
        .Fecha("FECHA_FIN_GARANTIA", &D::FechaFinGarantia).Opcional().Json("fecha_garantia_fin", J::FechaHora)
        .Texto("TEXTO_GARANTIA", &D::TextoGarantia).Opcional().Json("texto_garantia", J::Texto)
        .Texto("ASEGURADORA", &D::Aseguradora).Opcional().Json("aseguradora_nombre", J::Texto)
        .Texto("AGENTE_SEG", &D::AgenteSeg).Opcional().Json("aseguradora_agente", J::Texto)
        .Texto("TLF_SEG", &D::TlfSeg).Opcional().Json("aseguradora_tfn", J::Texto)
        .Texto("FAX_SEG", &D::FaxSeg).Opcional().Json("aseguradora_fax", J::Texto)
        .Texto("EMAIL_SEG", &D::EmailSeg).Opcional().Json("aseguradora_email", J::Texto)
        .Texto("MARCA", &D::Marca).Opcional()
        .Texto("CILINDRADA", &D::Cilindrada).Opcional()
        .Texto("COLOR", &D::Color).Opcional()
        .Texto("OBSERVACIONES", &D::Observaciones).Opcional();
    return r;
  }();
  return d;
}

TAutomovil::TAutomovil() = default;

// Defined here because the header only forward-declares TSubcuenta, and unique_ptr needs the
// complete type to delete it.
TAutomovil::~TAutomovil() = default;

TSubcuenta& TAutomovil::CrearSubcuenta() {
  // Frees the previous sub-account, so references taken from an earlier call or from GetSubcuenta
  // no longer hold.
  FSubcuenta = std::make_unique<TSubcuenta>();
  return *FSubcuenta;
}

void TAutomovil::AsignarDueno(std::int32_t cliente, std::int32_t subcuenta) {
  FSubcuenta.reset();
  NumeroCliente() = cliente;
  // (12, 3) gives the vehicle customer 12 and a sub-account 3 of customer 12; (12, 0) leaves
  // customer 12 alone, the old sub-account being already gone.
  if (subcuenta <= 0) return;
  TSubcuenta& s = CrearSubcuenta();
  s.NumeroCliente() = cliente;
  s.Datos().Numero = subcuenta;
}

void TAutomovil::TrasLimpiar() {
  FCliente.Limpiar();
  FSubcuenta.reset();
}

void TAutomovil::TrasLeer(TIBCustomStatement& dataset) {
  FSubcuenta.reset();
  const TField* cliente = dataset.FindField("CLIENTE_");
  const TField* numero = dataset.FindField("NUMERO");
  if (numero != nullptr && !numero->IsNull()) {
    TSubcuenta& s = CrearSubcuenta();
    if (cliente != nullptr) s.NumeroCliente() = cliente->AsInteger();
    s.Datos().Numero = numero->AsInteger();
    s.LeerDeDataSet(dataset);
  }
  // Assigned on every read, so a reused object keeps no earlier customer. CLIENTE_ 12 with NUMERO
  // 3 leaves 0 here and 12 in the sub-account; with NUMERO NULL it leaves 12 here.
  NumeroCliente() = !FSubcuenta && cliente != nullptr && !cliente->IsNull() ? cliente->AsInteger() : 0;
}

TAutomovil& TAutomovil::Copiar(const TAutomovil& origen) {
  // Without this, copying a vehicle onto itself would free its sub-account below before reading
  // it.
  if (&origen == this) return *this;
  TObjetoDeclarado::Copiar(origen);
  NumeroCliente() = origen.NumeroCliente();
  FSubcuenta.reset();
  if (origen.FSubcuenta) {
    TSubcuenta& s = CrearSubcuenta();
    s.NumeroCliente() = origen.FSubcuenta->NumeroCliente();
    s.Datos().Numero = origen.FSubcuenta->Datos().Numero;
  }
  return *this;
}
