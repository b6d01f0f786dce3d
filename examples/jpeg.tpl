Checked by PixVet @VERSION@ on @SYSDATE@ @SYSTIME@ for @BOARDNAME@.
@FILENAME@: JPEG, @WID@ x @HGT@, @SCOL@ colours.
Questions to the sysop, @SYSOPNAME@.
