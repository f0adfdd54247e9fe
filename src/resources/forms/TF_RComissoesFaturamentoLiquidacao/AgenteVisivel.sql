-- The agent R, member of the team EU, is one the user may choose: any
-- member when he sees the whole team's orders, otherwise only himself.
and ((EU.VISUALIZA_PEDIDO_EQUIPE = 1) or
     (EU.VISUALIZA_PEDIDO_EQUIPE = 0 AND R.ID_ENTIDADE = EU.ID_ENTIDADE))
