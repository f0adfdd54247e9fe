-- Inline view EU: the database user's sales teams, whether he sees the
-- whole team's orders, and his own entity.
(select distinct EVU.ID_EQUIPE_VENDA, EVU.USERNAME, EVU.VISUALIZA_PEDIDO_EQUIPE, F.ID_ENTIDADE
   from ORVEX_VEN.EQUIPE_VENDA_USUARIO EVU,
        ORVEX_RH.FUNCIONARIO F
  where F.USERNAME = EVU.USERNAME
    and F.USERNAME = TRIM(USER)) EU
