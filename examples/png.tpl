Checked by PixVet @VERSION@ on @SYSDATE@ @SYSTIME@ for @BOARDNAME@.
@FILENAME@: PNG, @WID@ x @HGT@, @SCOL@ colours.
Questions to the sysop, @SYSOPNAME@.
