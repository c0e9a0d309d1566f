// The promotions the clients apply while they take orders: the offer rows (one per
// time window) and the rows of what an offer applies to.
#pragma once

class TFormatoJSON;

// An offer of any kind with one of its time windows, read from the derived table
// that merges the three kinds (columns OFERTA_, TIPO_, CODIGO_PROMOCION,
// ACUMULA_POR_ART, FECHAINI, HORAINI, FECHAFIN, HORAFIN, DTO, PRECIO, X, Y, VOLMIN,
// VOLMAX, DTO_EN_SELECCIONADOS, DIAS_SEMANA, DESDE, HASTA). Validity starts and
// ends as "dd/mm/yyyy hh:nn:ss" from the date and the time of day (either NULL
// counts as zero); `desde` and `hasta` are left out when NULL.
const TFormatoJSON& FormatoOferta();

// OFERTADETALLE as OD joined with its brand as M.
const TFormatoJSON& FormatoDetalleOferta();
